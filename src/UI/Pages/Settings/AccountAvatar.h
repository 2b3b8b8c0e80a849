#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// The 48 pt round picture of the account card: the e-mail's initial in white on terracotta, or
// without one the orange person on the orange wash. Decorative.
class AccountAvatar final : public QWidget
{
    Q_OBJECT

public:
    explicit AccountAvatar(QWidget* parent = nullptr);

    const std::optional<QString>& initial() const { return m_initial; }
    void setInitial(std::optional<QString> initial);

    static QColor initialColor() { return QColor::fromRgbF(0.725f, 0.537f, 0.498f); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_initial;
};
