#pragma once

#include "Input/Hotkey.h"

#include <QAbstractButton>

// The talk shortcut drawn as raised keycaps joined by "+"; clicking it starts or stops a
// dictation. While a dictation records the caps are drawn pressed and a press shows no
// feedback of its own.
class ShortcutKeycap final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ShortcutKeycap(QWidget* parent = nullptr);

    void setKeys(const QList<Hotkey::DisplayKey>& keys);
    const QList<Hotkey::DisplayKey>& keys() const { return m_keys; }
    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }

    // Where each cap is drawn at full size, from the left edge; the texts shrink to 70 % of
    // their size before they are cut when the button is narrower.
    QList<QRectF> capRects() const;
    // The press feedback: (opacity, downward offset).
    std::pair<double, double> pressFeedback() const;

    static constexpr double minimumCapWidth = 120;
    static constexpr double capHeight = 52;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double naturalWidth() const;
    double capWidth(const Hotkey::DisplayKey& key, double scale) const;

    QList<Hotkey::DisplayKey> m_keys;
    bool m_recording = false;
};
