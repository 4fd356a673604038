#pragma once

#include <QString>

#include <array>

// The last few results of a costly function of a text. The cards of a board
// share a handful of MIME types and timestamps between thousands of them, so
// most lookups find their result here. A kept text holds its storage, which
// then can be neither freed nor changed in place: a text with the same
// storage is the same text.
template <typename Result, int Size>
class RecentResults {
public:
    enum class Match {
        Storage,  // only the very same string (for texts that are read whole)
        Value,    // any equal text (for short ones)
    };

    const Result *find(const QString &text, Match match) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.text.isNull() || entry.text.size() != text.size())
                continue;
            if (entry.text.constData() == text.constData() || (match == Match::Value && entry.text == text))
                return &entry.result;
        }
        return nullptr;
    }

    // Keeps `result` for `text` in place of the oldest one kept.
    const Result &keep(const QString &text, Result result)
    {
        Entry &entry = m_entries[m_next];
        m_next = (m_next + 1) % Size;
        entry.text = text;
        entry.result = std::move(result);
        return entry.result;
    }

private:
    struct Entry {
        QString text;
        Result result{};
    };
    std::array<Entry, Size> m_entries;
    int m_next = 0;
};
