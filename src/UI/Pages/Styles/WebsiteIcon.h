#pragma once

#include "Platform/Foundation/LifetimeGuard.h"

#include <QImage>
#include <QWidget>

#include <optional>

class FaviconLoader;

// A website's favicon on a rounded white tile, or a globe on a faint green tile until (or
// unless) one loads. A load that ends after the tile moved to another host is dropped.
class WebsiteIcon : public QWidget
{
    Q_OBJECT

public:
    WebsiteIcon(FaviconLoader& loader, const QString& host, double size, QWidget* parent = nullptr);

    QString host() const { return m_host; }
    // Drops the previous host's favicon at once and shows the new host's when it is known.
    void setHost(const QString& host);
    const std::optional<QImage>& favicon() const { return m_favicon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FaviconLoader& m_loader;
    QString m_host;
    double m_size;
    std::optional<QImage> m_favicon;
    LifetimeGuard m_guard;
};
