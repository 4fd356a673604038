/*
 * Renders each installed SVG icon at its display size and requires its most opaque pixel to be
 * fully opaque. For the tray icons that the desktop shows as drawn, that pixel must also reach a
 * contrast of at least 3:1 against five light and dark panel colours, computed by luminance and
 * contrast.
 */
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <cmath>

namespace {
double luminance(const QColor &colour)
{
    // Converts an sRGB channel in 0..1 to linear light: small values are divided by 12.92, the
    // rest go through the 2.4 power curve, so 0.5 gives about 0.214.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white gives 1.0 and black gives 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 added to both sides keeps the ratio finite for black. White on black gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// The icons the program installs: each one draws, and the tray icons that are
// shown as drawn stay visible on light and dark panels alike.
class TestBundledIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsAndReadsOnEveryPanel_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("drawnAsIs");  // not recoloured by the desktop
        QTest::newRow("program") << "io.corvane.Corvane.svg" << 128 << false;
        QTest::newRow("tray") << "corvane-tray.svg" << 22 << true;
        QTest::newRow("tray uploading") << "corvane-tray-uploading.svg" << 22 << true;
        QTest::newRow("tray symbolic") << "corvane-tray-symbolic.svg" << 22 << false;
        QTest::newRow("tray uploading symbolic") << "corvane-tray-uploading-symbolic.svg" << 22 << false;
    }

    void drawsAndReadsOnEveryPanel()
    {
        QFETCH(QString, file);
        QFETCH(int, size);
        QFETCH(bool, drawnAsIs);
        QImageReader reader(QStringLiteral(CORVANE_DATA_DIR "/icons/") + file);
        reader.setScaledSize(QSize(size, size));
        // If the read fails, the converted image is null too, and the next check reports the
        // reader's error string.
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));

        // The strongest colour of the mark.
        QColor mark(0, 0, 0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The strict '>' keeps the first pixel of highest alpha in row order, so the mark
                // is the earliest fully opaque pixel if any exists.
                if (pixel.alpha() > mark.alpha())
                    mark = pixel;
            }
        QCOMPARE(mark.alpha(), 255);
        // Icons the desktop recolours, the program icon and the symbolic ones, skip the contrast
        // checks.
        if (!drawnAsIs)
            return;
        // Graphics need 3:1 against what is around them.
        for (const char *panel : {"#F5F5F5", "#EFF0F1", "#31363B", "#202020", "#000000"})
            QVERIFY2(
                contrast(mark, QColor(panel)) >= 3.0,
                qPrintable(QStringLiteral("%1 on %2: %3").arg(mark.name(), panel).arg(contrast(mark, QColor(panel)))));
    }
};

// A GUI application object is created here, unlike the GUILESS main of the other test files.
QTEST_MAIN(TestBundledIcons)
#include "tst_bundledicons.moc"
