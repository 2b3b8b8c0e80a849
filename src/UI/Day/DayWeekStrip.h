#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class DayWeekChip;

// Seven day chips around the logical today; a click selects that day.
class DayWeekStrip : public QWidget
{
    Q_OBJECT

public:
    explicit DayWeekStrip(QWidget* parent = nullptr);

    std::function<void(const QString&)> onSelect;

    void configure(const QStringList& days, const QString& selected, const QString& today,
        const std::function<int(const QString&)>& counts);
    const QList<DayWeekChip*>& chips() const { return m_chips; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<DayWeekChip*> m_chips;
};
