#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

// The background of a photo card: the card's photo (faint in the dark appearance) under a
// scrim that keeps text readable, clipped to the card's rounded shape.
class CardPhotoBackground : public QWidget
{
    Q_OBJECT

public:
    CardPhotoBackground(const QString& resource, double cornerRadius, bool recording, QWidget* parent = nullptr);

    QString resource() const { return m_resource; }
    void setResource(const QString& resource);
    void setRecording(bool recording);

    // The shipped photo of that name; none when there is none or it is not a valid image.
    static std::optional<QImage> bundledCardPhoto(const QString& resource);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_resource;
    double m_cornerRadius;
    bool m_recording;
};
