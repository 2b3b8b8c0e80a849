/*
 * Declares a row widget that owns a copy of its entry, takes its display state through set and
 * reports clicks through signals. The accessors expose its parts, which stay owned by the row.
 */
#pragma once

#include "Engine/TranscriptEntry.h"
#include "UI/Kit/RoundedPanel.h"

class MirvaneButton;
class QAbstractButton;
class QLabel;
class QVariantAnimation;
class SymbolBadge;
class ThemeLabel;

// One dictation of the recent list: its source, title and meta line, Copy and Save as note,
// and the full text while expanded.
class HomeRecentRow final : public RoundedPanel
{
    Q_OBJECT

public:
    HomeRecentRow(const TranscriptEntry& entry, const QIcon& appIcon, QWidget* parent = nullptr);

    // The reference is valid only as long as the row, which a rebuild of the list deletes.
    const TranscriptEntry& entry() const { return m_entry; }
    // Shown as of `now`.
    void set(bool expanded, bool copied, bool saved, const QDateTime& now, bool reduceMotion);
    // The value last passed to set, and false before the first call.
    bool isExpanded() const { return m_expanded; }

    QAbstractButton* summaryButton() const { return m_summary; }
    MirvaneButton* chevron() const { return m_chevron; }
    MirvaneButton* copyButton() const { return m_copy; }
    MirvaneButton* saveButton() const { return m_save; }
    ThemeLabel* titleLabel() const { return m_title; }
    ThemeLabel* metaLabel() const { return m_meta; }
    ThemeLabel* fullText() const { return m_full; }
    QWidget* sourceIcon() const { return m_source; }

Q_SIGNALS:
    // A request only: the row keeps its look until set is called.
    void toggleRequested();
    void copyRequested();
    void saveRequested();

private:
    TranscriptEntry m_entry;
    bool m_expanded = false;
    QAbstractButton* m_summary = nullptr;
    MirvaneButton* m_chevron = nullptr;
    MirvaneButton* m_copy = nullptr;
    MirvaneButton* m_save = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_meta = nullptr;
    ThemeLabel* m_full = nullptr;
    // Either a QLabel or a SymbolBadge, hence the common base type.
    QWidget* m_source = nullptr;
};
