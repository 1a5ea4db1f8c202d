#pragma once
// Walks over any tree through a small set of accessors, so every tree of the program steps the
// same way. Traits gives, for a node pointer: Parent (nullptr above the top), ChildCount, Child,
// NextSibling and PreviousSibling (nullptr past the ends) and Text.

#include <QString>

template <typename Traits> class CTreeWalk
{
public:
    using Node = typename Traits::Node;

    // Pre-order neighbours over the whole tree; nullptr past either end.
    static Node Next(Node node)
    {
        if (!node)
            return nullptr;
        if (Traits::ChildCount(node) > 0)
            return Traits::Child(node, 0);
        for (Node at = node; at; at = Traits::Parent(at)) {
            if (Node sibling = Traits::NextSibling(at))
                return sibling;
        }
        return nullptr;
    }

    static Node Previous(Node node)
    {
        if (!node)
            return nullptr;
        if (Node sibling = Traits::PreviousSibling(node))
            return LastDescendant(sibling);
        return Traits::Parent(node);
    }

    // The last child, repeatedly; the node itself when it has none.
    static Node LastDescendant(Node node)
    {
        while (node && Traits::ChildCount(node) > 0)
            node = Traits::Child(node, Traits::ChildCount(node) - 1);
        return node;
    }

    // "a\b\c\": the texts from below stop (the top when none) down to the node, each followed by
    // a backslash.
    static QString Path(Node node, Node stop = nullptr)
    {
        QString path;
        for (Node at = node; at && at != stop; at = Traits::Parent(at))
            path.prepend(Traits::Text(at) + u'\\');
        return path;
    }
};
