#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace itn {

// Word labels of the grammars' spoken side. Label 0 is epsilon in OpenFST, so words start
// at `first`; a word never seen has no label.
class Vocabulary
{
public:
    explicit Vocabulary(int32_t first = 1)
        : m_first(first)
    {
    }

    int32_t add(const std::u32string& word)
    {
        auto found = m_labels.find(word);
        if (found != m_labels.end())
            return found->second;
        const int32_t label = m_first + int32_t(m_words.size());
        m_labels.emplace(word, label);
        m_words.push_back(word);
        return label;
    }

    // 0 when the word is unknown.
    int32_t find(const std::u32string& word) const
    {
        auto found = m_labels.find(word);
        return found == m_labels.end() ? 0 : found->second;
    }

    bool owns(int32_t label) const { return label >= m_first && label < next(); }
    const std::u32string& word(int32_t label) const { return m_words[size_t(label - m_first)]; }
    int32_t next() const { return m_first + int32_t(m_words.size()); }

private:
    int32_t m_first;
    std::unordered_map<std::u32string, int32_t> m_labels;
    std::vector<std::u32string> m_words;
};

} // namespace itn
