/*
 * Drives the note composer through its text field, drops and preview row, and reads back what it
 * submits. Each test row gets a new composer whose beep and onSubmit callbacks are recorders, so
 * refusals are counted and submissions kept as text plus PNG bytes. Preset and dropped images both
 * become pending images, and these decide which previews show, when the preferred height changes
 * and whether a further drop is taken.
 */
#include "UI/Bubble/BubbleComposerView.h"

#include "BubbleShots.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleDraftImagePreview.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

QImage solid(QColor colour)
{
    QImage image(QSize(24, 16), QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray pngOf(QColor colour)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    solid(colour).save(&buffer, "PNG");
    return png;
}

QList<BubbleComposerView::PendingImage> pending(int count)
{
    QList<BubbleComposerView::PendingImage> images;
    // The hue steps by 36, so ten images, the composer's limit, end at 324; an eleventh would
    // reach 360, past the highest hue QColor takes.
    for (int index = 0; index < count; ++index)
        images.append({QUuid::createUuid(), pngOf(QColor::fromHsv(index * 36, 160, 220)),
            solid(QColor::fromHsv(index * 36, 160, 220))});
    return images;
}

} // namespace

class TestBubbleComposerView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(360, 116);
        // The window owns the composer, so the raw pointer is valid only until cleanup resets the
        // window.
        m_composer = new BubbleComposerView(m_window.get());
        m_composer->resize(360, 46);
        m_beeps = 0;
        m_composer->beep = [this] { ++m_beeps; };
        m_submitted.clear();
        m_composer->onSubmit = [this](const QString& text, const QList<QByteArray>& images) {
            m_submitted.append({text, images});
        };
    }

    void cleanup() { m_window.reset(); }

    void returnSubmits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("submits");
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << QString() << 0 << false << QString();
        QTest::newRow("white space only") << QStringLiteral("  \t ") << 0 << false << QString();
        // An image alone is enough to submit: the blank text is trimmed to an empty string and
        // sent with it.
        QTest::newRow("white space with an image") << QStringLiteral("   ") << 1 << true << QString();
        QTest::newRow("trimmed at both ends, inner spaces kept")
            << QStringLiteral("  call  mum \t") << 0 << true << QStringLiteral("call  mum");
    }

    void returnSubmits()
    {
        QFETCH(QString, typed);
        QFETCH(int, images);
        QFETCH(bool, submits);
        QFETCH(QString, text);
        m_composer->setPendingImages(pending(images));
        m_composer->field().setText(typed);
        QTest::keyClick(&m_composer->field(), Qt::Key_Return);
        QCOMPARE(m_submitted.size(), submits ? 1 : 0);
        // Nothing was recorded in these rows, and first() on an empty list is not allowed.
        if (!submits)
            return;
        QCOMPARE(m_submitted.first().first, text);
        QCOMPARE(m_submitted.first().second.size(), images);
        // The composer itself clears nothing.
        QCOMPARE(m_composer->field().text(), typed);
    }

    void escapeEndsEditingAndKeepsTheText()
    {
        QList<bool> focus;
        m_composer->onFocusChange = [&](bool focused) { focus.append(focused); };
        QTest::mouseClick(&m_composer->field(), Qt::LeftButton);
        m_composer->field().setText(QStringLiteral("draft"));
        QTest::keyClick(&m_composer->field(), Qt::Key_Escape);
        // Exactly one gain and one loss: Esc must not report the loss twice, and the unsent text
        // stays in the field.
        QCOMPARE(focus, QList<bool>({true, false}));
        QCOMPARE(m_composer->field().text(), QStringLiteral("draft"));
    }

    void dropsKeepToTenPendingImages_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("beeps");

        // Ten is the limit, so of the three images only 10 - 9 = 1 fits. The two left over cause a
        // single beep, not one each, and the drop still counts as accepted.
        QTest::newRow("three onto nine: one added and a beep") << 9 << 3 << true << 10 << 1;
        QTest::newRow("two onto none") << 0 << 2 << true << 2 << 0;
        QTest::newRow("onto ten: refused with a beep") << 10 << 1 << false << 10 << 1;
    }

    void dropsKeepToTenPendingImages()
    {
        QFETCH(int, before);
        QFETCH(int, dropped);
        QFETCH(bool, accepted);
        QFETCH(int, after);
        QFETCH(int, beeps);
        m_composer->setPendingImages(pending(before));
        // The mime data holds only file URLs, so the folder has to live until performDrop has read
        // the files.
        QTemporaryDir folder;
        QMimeData mime;
        mime.setUrls(imageFiles(folder, dropped));
        QCOMPARE(m_composer->performDrop(mime), accepted);
        QCOMPARE(m_composer->pendingImages().size(), after);
        QCOMPARE(m_beeps, beeps);
        QVERIFY(!m_composer->isDropTarget());
    }

    // The drag is read once when it enters; the highlight shows only for usable images.
    void dragHighlight_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("images");
        QTest::addColumn<bool>("highlighted");

        QTest::newRow("images onto none") << 0 << true << true;
        QTest::newRow("images onto ten") << 10 << true << false;
        QTest::newRow("no images") << 0 << false << false;
    }

    void dragHighlight()
    {
        QFETCH(int, before);
        QFETCH(bool, images);
        QFETCH(bool, highlighted);
        m_composer->setPendingImages(pending(before));
        QTemporaryDir folder;
        QMimeData mime;
        if (images)
            mime.setUrls(imageFiles(folder, 2));
        else
            mime.setText(QStringLiteral("plain words"));
        QDragEnterEvent enter(QPoint(100, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_composer, &enter);
        QCOMPARE(enter.isAccepted(), highlighted);
        QCOMPARE(m_composer->isDropTarget(), highlighted);
        QCOMPARE(m_composer->shownSymbol(), highlighted ? QStringLiteral("photo.badge.plus") : QStringLiteral("plus"));
        if (highlighted)
            keepShot(*m_composer, QStringLiteral("bubble-composer-drop-target"));
        // Sent in the refused rows too: a drop that was turned down on entry must add nothing,
        // while a good one adds two images and clears the highlight.
        QDropEvent drop(QPointF(100, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(m_composer, &drop);
        QCOMPARE(drop.isAccepted(), highlighted);
        QCOMPARE(m_composer->pendingImages().size(), highlighted ? before + 2 : before);
        QVERIFY(!m_composer->isDropTarget());
        QCOMPARE(m_composer->shownSymbol(), QStringLiteral("plus"));
    }

    void whatADragOffers()
    {
        QTemporaryDir folder;
        // Only the first 20 files are looked at.
        QMimeData many;
        many.setUrls(imageFiles(folder, 25));
        // 25 files are offered and 20 images come back, which bounds the work a large drag can
        // cause. The limit of ten pending images is a separate one, seen in performDrop.
        QCOMPARE(BubbleComposerView::pngImages(many).size(), 20);

        QMimeData text;
        QFile file(folder.filePath(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        // Closing flushes the text to disk; otherwise the composer could find an empty file.
        file.close();
        text.setUrls({QUrl::fromLocalFile(file.fileName())});
        QVERIFY(BubbleComposerView::pngImages(text).isEmpty());
        QVERIFY(!m_composer->performDrop(text));
        // A drop without images is refused silently; the beep is for images that no longer fit.
        QCOMPARE(m_beeps, 0);

        // Image data that is not a file goes the second way.
        QMimeData copied;
        copied.setImageData(solid(Qt::green));
        const QList<QByteArray> pngs = BubbleComposerView::pngImages(copied);
        QCOMPARE(pngs.size(), 1);
        // Decoding as PNG shows that the raw image data was encoded on the way, with its 24 × 16
        // size kept.
        QCOMPARE(QImage::fromData(pngs.first(), "PNG").size(), QSize(24, 16));
    }

    void previewsInOrderWithTheOverflowAfterThem_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("shownAt");
        // -1 means that the label stays hidden.
        QTest::addColumn<int>("overflowX");
        QTest::addColumn<QString>("overflow");

        // Previews are 56 px wide and 8 px apart, starting at 12, 76, 140 and 204, and the right
        // margin begins at 288. A fourth preview would end at 260 and leave the label only 288 -
        // 268 = 20 px, so three are shown, the label takes 204 and counts 5 - 3 = 2.
        QTest::newRow("300 wide, five images") << 300 << 5 << QList<int>({12, 76, 140}) << 204 << QStringLiteral("+2");
        QTest::newRow("300 wide, four: the last needs no room for the label")
            << 300 << 4 << QList<int>({12, 76, 140, 204}) << -1 << QString();
        // A fifth preview would end at 324 and, after the gap, leave 16 px before the margin at
        // 348. So four are shown and 10 - 4 = 6 are counted.
        QTest::newRow("360 wide, ten") << 360 << 10 << QList<int>({12, 76, 140, 204}) << 268 << QStringLiteral("+6");
        QTest::newRow("one image") << 300 << 1 << QList<int>({12}) << -1 << QString();
    }

    void previewsInOrderWithTheOverflowAfterThem()
    {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(QList<int>, shownAt);
        QFETCH(int, overflowX);
        QFETCH(QString, overflow);
        m_window->show();
        m_composer->resize(width, 116);
        m_composer->setPendingImages(pending(count));

        QList<int> shown;
        for (BubbleDraftImagePreview* preview : m_composer->previewViews()) {
            // isHidden tells what was hidden on the preview itself, whatever the window's own
            // visibility; previews that do not fit stay in previewViews.
            if (!preview->isHidden()) {
                QCOMPARE(preview->geometry().size(), QSize(56, 56));
                QCOMPARE(preview->y(), 7);
                shown.append(preview->x());
            }
        }
        QCOMPARE(shown, shownAt);
        // Shown previews are the first ones, in order.
        for (int index = 0; index < shown.size(); ++index)
            QVERIFY(!m_composer->previewViews().at(index)->isHidden());
        QLabel& label = m_composer->overflowLabel();
        QCOMPARE(label.isHidden(), overflowX < 0);
        if (overflowX < 0)
            return;
        QCOMPARE(label.x(), overflowX);
        QCOMPARE(label.text(), overflow);
        QVERIFY(label.x() >= shown.last() + 56);
        QVERIFY(label.geometry().right() < width - 12 + 1);
        if (width == 300 && count == 5)
            keepShot(*m_composer, QStringLiteral("bubble-composer-previews"));
    }

    // The preferred height changes only when the preview row appears or goes: none to two reports
    // once, two to one not at all, one to none once more.
    void removingPreviews()
    {
        int heightChanges = 0;
        m_composer->onPreferredHeightChange = [&] { ++heightChanges; };
        m_composer->setPendingImages(pending(2));
        QCOMPARE(heightChanges, 1);
        const QUuid first = m_composer->pendingImages().first().id;
        // This removal calls the preview's function directly and the later one clicks its button,
        // so both ways are shown to reach the pending images.
        m_composer->previewViews().last()->removePressed();
        QCOMPARE(m_composer->pendingImages().size(), 1);
        QCOMPARE(m_composer->pendingImages().first().id, first);
        QCOMPARE(heightChanges, 1);
        QTest::mouseClick(&m_composer->previewViews().first()->removeButton(), Qt::LeftButton);
        QVERIFY(m_composer->pendingImages().isEmpty());
        QVERIFY(m_composer->overflowLabel().isHidden());
        QCOMPARE(heightChanges, 2);
    }

private:
    static QList<QUrl> imageFiles(QTemporaryDir& folder, int count)
    {
        QList<QUrl> urls;
        for (int index = 0; index < count; ++index) {
            const QString path = folder.filePath(QStringLiteral("image-%1.png").arg(index));
            // The modulo keeps the hue under 360 for larger counts; * and % group from the left,
            // so index 24 gives 312.
            solid(QColor::fromHsv(index * 13 % 360, 200, 200)).save(path, "PNG");
            urls.append(QUrl::fromLocalFile(path));
        }
        return urls;
    }

    std::unique_ptr<QWidget> m_window;
    BubbleComposerView* m_composer = nullptr;
    int m_beeps = 0;
    QList<QPair<QString, QList<QByteArray>>> m_submitted;
};

QTEST_MAIN(TestBubbleComposerView)
#include "TestBubbleComposerView.moc"
