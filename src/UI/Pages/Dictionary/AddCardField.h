#pragma once

#include <QWidget>

#include <optional>

class PlainField;
class RoundedPanel;

// A labeled single-line field of an add card: the title with an optional badge, and the field
// on a rounded shape whose outline darkens while the field has the keyboard focus.
class AddCardField : public QWidget
{
    Q_OBJECT

public:
    AddCardField(const QString& title, const std::optional<QString>& badge, const QString& placeholder,
        QWidget* parent = nullptr);

    PlainField& field() const { return *m_field; }
    QString text() const;
    void setText(const QString& text);
    bool isFocusedLook() const { return m_focusedLook; }

private:
    void setFocusedLook(bool focused);

    PlainField* m_field = nullptr;
    RoundedPanel* m_shape = nullptr;
    bool m_focusedLook = false;
};
