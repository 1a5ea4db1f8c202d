/*
 * Checks three address tests against one table, where each case gives a text and the answers
 * expected of BeginsWithAddressScheme, IsWebAddress and IsBareHostAddress.
 */
#include "exchange/AddressScheme.h"

#include <gtest/gtest.h>

#include <QString>

TEST(AddressSchemeTest, TellsAddressesFromNamesWithAColon)
{
    struct Case
    {
        const char* text;
        bool beginsWithScheme, web, bareHost;
    };
    const Case cases[] = {
        {"http://a.example/", true, true, false},
        {"HTTPS://a.example", true, true, false},
        {"ftp://a.example/", true, false, false},
        {"http:a.example/", false, false, false},
        {"mailto:me@a.example", true, false, false},
        {"JavaScript:void(0)", true, false, false},
        {"mailto: me", false, false, false},
        {"mailto:", false, false, false},
        {"Re:Zero - Wiki", false, false, false},
        {"Note: read later", false, false, false},
        {"1http://a.example/", false, false, false},
        {"www.example.com", false, false, true},
        {"example.org/page?q=1", false, false, true},
        {"a.example:8080/x", false, false, true},
        {"10.0.0.1", false, false, false},
        {"localhost", false, false, false},
        {"a..example", false, false, false},
        {"a.example/x y", false, false, false},
        {"", false, false, false},
    };
    // Each failure streams the case's text, so the failing case is named.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(kestro::BeginsWithAddressScheme(text), c.beginsWithScheme) << c.text;
        EXPECT_EQ(kestro::IsWebAddress(text), c.web) << c.text;
        EXPECT_EQ(kestro::IsBareHostAddress(text), c.bareHost) << c.text;
    }
}
