#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class Dpi;
class MPalette;

// One SVG document, held as bytes and rendered on demand at the exact pixel
// size asked for.
class SvgIcon {
public:
    SvgIcon() = default;

    // An unreadable file or bytes that are not SVG log a critical line and
    // give the null icon.
    static SvgIcon fromFile(const QString &path);
    static SvgIcon fromData(const QByteArray &data);
    // Takes the file's document when it is one; else leaves this icon and
    // answers false.
    bool load(const QString &path);

    bool isNull() const { return m_data.isEmpty(); }
    // Equal when the documents are the same bytes.
    bool operator==(const SvgIcon &other) const { return m_data == other.m_data; }
    bool operator!=(const SvgIcon &other) const { return !(*this == other); }
    const QByteArray &data() const { return m_data; }

    // Physical pixels, transparent where nothing is drawn; an icon that
    // cannot be rendered gives a transparent image of the size.
    QImage toImage(const QSize &size, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio) const;
    // A size in design pixels at the DPI, with its device pixel ratio.
    QImage toImage(const QSizeF &designSize, const Dpi &dpi, Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio) const;
    // A grayscale drawing is tinted text(0) when active and text(2) when
    // disabled; any other is used as it is.
    QIcon toIcon(const MPalette &palette) const;

private:
    explicit SvgIcon(const QByteArray &data);

    QByteArray m_data;
};
