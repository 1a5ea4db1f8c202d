#pragma once
// Charsets that a text declares, read as browsers read them. A label means what the WHATWG
// Encoding Standard's table says ("iso-8859-1", "latin1" and "us-ascii" are windows-1252, "gb2312"
// is GBK), and a page declares its charset only in a META element or an XML declaration, found as
// the HTML prescan finds them: a "charset=" in a link's address or a form's accept-charset
// declares nothing.

#include <QByteArray>
#include <QByteArrayView>

namespace kestro {

// The name QStringDecoder reads the label's charset by; empty for a label browsers don't know
// and for the labels they read as nothing at all (ISO-2022-KR, HZ and the like). Bytes that can
// hold a declaration that is read are single bytes, so the UTF-16 labels give UTF-8, and
// x-user-defined gives windows-1252.
QByteArray CharsetForLabel(QByteArrayView label);

// The charset a META element (its charset attribute, or the content of an http-equiv
// Content-Type) or an XML declaration at the start of bytes names; empty when none does.
QByteArray FindPageCharset(QByteArrayView bytes);

} // namespace kestro
