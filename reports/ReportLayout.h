#pragma once
// The pages of a rendered report on one paint device (printer, preview or
// PDF): the title and heading lines on the first page, then the table,
// its column headings repeated at the top of every page, the page number
// at the foot. Rows are measured once and flowed onto pages; a page is
// drawn with QPainter from its own rows only, so the cost grows with the
// number of rows, not faster.
#include "ReportProgress.h"

#include <QFont>
#include <QHash>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QFontMetricsF;
class QPaintDevice;
class QPainter;

namespace kv::rpt {

struct RenderedReport;

enum class TextRole { Title, Header, Heading, Cell, Note, PageNumber };

// One line of text placed on a page: its baseline's start in device pixels.
struct PlacedText {
    QPointF at;
    QString text;
    TextRole role;
};

struct PageContent {
    std::vector<QRectF> headingBackgrounds;  // grey behind the column headings
    std::vector<QLineF> gridLines;
    std::vector<PlacedText> texts;
};

class ReportLayout {
public:
    // area: the part of the device's page that may be drawn on, in device
    // pixels (the printable area; the layout keeps 2 cm margins inside it).
    // The report must outlive the layout.
    ReportLayout(const RenderedReport& report, QPaintDevice* device, const QRectF& area,
                 const ReportProgressFn& progress = {});

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Page index 0 .. pageCount() - 1.
    PageContent page(int index) const;
    void drawPage(QPainter& painter, int index) const;
    QFont font(TextRole role) const;

private:
    struct Row {
        std::vector<QStringList> cells;  // each cell's lines
        qreal height = 0;
    };
    struct Page {
        int firstRow = 0;
        int endRow = 0;  // one past the last
        bool titleBlock = false;
        bool note = false;  // "No parameters to report."
    };

    // Each column's wrapped lines by cell text.
    using WrapCache = QHash<QString, QStringList>;
    // The lines of each cell and the row's height; known (one cache a
    // column) keeps the wrapping of texts that recur.
    Row measureRow(const QStringList& cells, const QFont& font, const QFontMetricsF& metrics,
                   std::vector<WrapCache>* known = nullptr) const;
    // The lines of a cell's text in column `column`.
    QStringList fit(const QString& text, const QFont& font, const QFontMetricsF& metrics, int column) const;
    QStringList wrap(const QString& text, const QFont& font, qreal width) const;
    void placeRow(PageContent& out, const Row& row, qreal top, TextRole role) const;

    const RenderedReport& report_;
    QPaintDevice* device_;
    QRectF body_;  // inside the margins
    qreal screenScale_ = 1;  // device units per pixel of a 96 dpi screen
    QFont fonts_[6];
    std::vector<qreal> columnX_;  // left edges, then the right edge of the table
    qreal padding_ = 0;
    qreal gridLine_ = 0;
    qreal lineSpacing_ = 0;
    qreal ascent_ = 0;
    Row headings_;
    std::vector<Row> rows_;
    qreal titleBlockHeight_ = 0;
    std::vector<Page> pages_;
};

} // namespace kv::rpt
