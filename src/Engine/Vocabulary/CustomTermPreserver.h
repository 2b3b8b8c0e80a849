#pragma once

#include <QHash>
#include <QString>

class CustomVocabularyStore;

// Keeps the canonical spellings of the custom words out of reach of the cleanup: each
// occurrence is masked by a numbered private-use marker before formatting and put back after.
// Keeps no state between calls; safe on several threads at once.
class CustomTermPreserver
{
public:
    // Marker text → the canonical spelling it stands for.
    using MarkerMap = QHash<QString, QString>;

    struct Protected
    {
        QString masked;
        MarkerMap map;
    };

    explicit CustomTermPreserver(const CustomVocabularyStore& store);

    Protected protect(const QString& text) const;
    // The cleaned text with every marker replaced, or `original` when a marker was lost,
    // doubled or damaged by the cleanup.
    static QString restore(const QString& cleaned, const MarkerMap& map, const QString& original);

    // U+F8FF, the counter's digits, U+F8FF.
    static QString marker(int number);

private:
    const CustomVocabularyStore& m_store;
};
