/*
 * Measures a rendered report for one paint device and paints it page by page. The constructor does
 * all the measuring: fonts, column edges, the wrapped lines and height of each row, and then the
 * range of rows that goes on each page. page() turns such a range into positioned text, rectangles
 * and lines, and drawPage() paints them. Both leave the measured state unchanged, so pages can be
 * asked for in any order and more than once. The measuring and placing steps must use the same
 * fonts, padding and line height, or text would leave its grid cell.
 */
#include "ReportLayout.h"

#include "ReportRenderer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <PrintPage.h>

#include <algorithm>
#include <cmath>

namespace kv::rpt {
namespace {

constexpr qreal kMarginCm = 2.0;
constexpr qreal kBasePointSize = 8;
constexpr qreal kTitlePointSize = 12;
// Lengths given in pixels of a 96 dpi screen.
constexpr qreal kCellPaddingPx = 3;
constexpr qreal kGridLinePx = 1;
constexpr qreal kTitleBottomPx = 12;
constexpr qreal kTableGapPx = 5;  // between the heading lines and the table
constexpr qreal kPageNumberGapPx = 5;

int roleIndex(TextRole role) { return static_cast<int>(role); }

// The height of a line of text on the device: ascent and descent each
// rounded up to whole device pixels, as the text layout places lines.
qreal lineHeight(const QFontMetricsF& metrics) {
    // A negative leading counts as 0. An ascent of 10.2, a descent of 2.7 and no leading give 11 +
    // 3 = 14.
    return std::ceil(metrics.ascent()) + std::ceil(metrics.descent()) + std::max<qreal>(0, metrics.leading());
}

} // namespace

// The order of the steps matters: measureRow() reads columnX_ and padding_, so both must be set
// before the headings and rows are measured, and the page flow needs the finished row heights.
ReportLayout::ReportLayout(const RenderedReport& report, QPaintDevice* device, const QRectF& area,
                           const ReportProgressFn& progress)
    : report_(report), device_(device) {
    // Lengths become device units through the page set-up every print uses.
    const kv::PageGeometry geometry(*device);
    screenScale_ = geometry.screenScale();
    const qreal margin = geometry.fromCentimetres(kMarginCm);
    body_ = area.adjusted(margin, margin, -margin, -margin);
    // On an area too small for the margins the whole area is used, so that columns and pages still
    // have a positive size.
    if (body_.width() <= 0 || body_.height() <= 0) body_ = area;
    padding_ = geometry.fromScreenPixels(kCellPaddingPx);
    gridLine_ = geometry.fromScreenPixels(kGridLinePx);

    QFont base = kv::PrintFont(QGuiApplication::font());
    base.setPointSizeF(kBasePointSize);
    // Each role starts from the same font; Header, Cell and PageNumber keep it unchanged.
    for (QFont& f : fonts_) f = base;
    fonts_[roleIndex(TextRole::Title)].setPointSizeF(kTitlePointSize);
    fonts_[roleIndex(TextRole::Title)].setBold(true);
    fonts_[roleIndex(TextRole::Heading)].setBold(true);
    fonts_[roleIndex(TextRole::Note)].setItalic(true);
    const QFontMetricsF cell(font(TextRole::Cell), device_);
    lineSpacing_ = lineHeight(cell);
    ascent_ = cell.ascent();

    // Column edges from the widths in percent; columns without a width
    // share what the others leave.
    const int columns = static_cast<int>(report.columnHeadings.size());
    int fixed = 0, automatic = 0;
    for (int c = 0; c < columns; ++c) {
        const int w = c < static_cast<int>(report.columnWidths.size()) ? report.columnWidths[c] : 0;
        if (w > 0) fixed += w;
        else ++automatic;
    }
    // Widths of 40, 0 and 0 leave 60 for two columns, 30 each. Widths that add up to more than 100
    // are scaled down: 80 and 70 make 150, so the scale is 100 / 150 and the columns get about 53
    // and 47 percent.
    const qreal rest = automatic > 0 ? std::max(0, 100 - fixed) / static_cast<qreal>(automatic) : 0;
    const qreal scale = fixed + rest * automatic > 100 ? 100.0 / (fixed + rest * automatic) : 1.0;
    qreal x = body_.left();
    for (int c = 0; c < columns; ++c) {
        columnX_.push_back(x);
        const int w = c < static_cast<int>(report.columnWidths.size()) ? report.columnWidths[c] : 0;
        x += body_.width() * (w > 0 ? w : rest) * scale / 100.0;
    }
    // The closing edge is the body's right side rather than x, so the last column takes up
    // rounding and whatever the widths leave over: with 30 and 40 percent, the second column runs
    // from 30 percent to the edge. Without columns this is the only entry.
    columnX_.push_back(columns > 0 ? body_.right() : body_.left());

    const QFont& headingFont = fonts_[roleIndex(TextRole::Heading)];
    headings_ = measureRow(report.columnHeadings, headingFont, QFontMetricsF(headingFont, device_));
    // The same texts recur (a description for every point and mark): each
    // column's wrapped texts are kept.
    std::vector<WrapCache> known(static_cast<std::size_t>(columns));
    const QFont& cellFont = fonts_[roleIndex(TextRole::Cell)];
    const QFontMetricsF metrics(cellFont, device_);
    const int total = static_cast<int>(report.rows.size());
    rows_.reserve(report.rows.size());
    for (int r = 0; r < total; ++r) {
        rows_.push_back(measureRow(report.rows[static_cast<std::size_t>(r)], cellFont, metrics, &known));
        if (progress && (r + 1) % kRowsPerProgressStep == 0) progress(ReportStage::Layout, r + 1, total);
    }

    // The title block: the title, the heading lines, a gap.
    const QFontMetricsF title(font(TextRole::Title), device_);
    // page() places the table by this sum, so anything added to the title block there must be
    // counted here too.
    titleBlockHeight_ = lineHeight(title) + kTitleBottomPx * screenScale_ +
                        report.headerLines.size() * lineSpacing_ + kTableGapPx * screenScale_;

    // Rows flow onto pages; a row that does not fit on an empty page is
    // placed all the same (cut at the page's foot) rather than lost.
    Page page{0, 0, true, false};
    // The first page loses the title block and the headings to the rows; later pages lose only the
    // headings.
    qreal y = body_.top() + titleBlockHeight_ + headings_.height;
    for (int r = 0; r < total; ++r) {
        const qreal h = rows_[static_cast<std::size_t>(r)].height;
        // The second condition keeps a page from being closed while empty. With room for 25 below
        // the headings and rows of height 10, rows 0 and 1 reach 20 and row 2 would reach 30, so
        // this page ends with endRow 2 and the next one starts at row 2.
        if (y + h > body_.bottom() && page.endRow > page.firstRow) {
            pages_.push_back(page);
            page = Page{r, r, false, false};
            y = body_.top() + headings_.height;
        }
        y += h;
        page.endRow = r + 1;
    }
    // A report without rows still gets one page, which carries the title, the headings and the
    // note.
    page.note = total == 0;
    pages_.push_back(page);
    if (progress) progress(ReportStage::Layout, total, total);
}

QFont ReportLayout::font(TextRole role) const { return fonts_[roleIndex(role)]; }

QStringList ReportLayout::fit(const QString& text, const QFont& font, const QFontMetricsF& metrics,
                              int column) const {
    const qreal width = columnX_[column + 1] - columnX_[column] - 2 * padding_;
    // Text that fits on one line skips the costlier text layout.
    return metrics.horizontalAdvance(text) <= width ? QStringList{text} : wrap(text, font, width);
}

QStringList ReportLayout::wrap(const QString& text, const QFont& font, qreal width) const {
    // At word boundaries, and inside a word that is wider than the column,
    // so no text runs past its cell.
    QTextLayout layout(text, font, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no extent until its width is set, so this must come before textStart() and
        // textLength() are read.
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        while (part.endsWith(QLatin1Char(' '))) part.chop(1);
        lines << part;
    }
    layout.endLayout();
    // A cell has at least one line, even for empty text.
    if (lines.isEmpty()) lines << QString();
    return lines;
}

ReportLayout::Row ReportLayout::measureRow(const QStringList& cells, const QFont& font, const QFontMetricsF& metrics,
                                           std::vector<WrapCache>* known) const {
    // columnX_ holds one edge more than there are columns.
    const int columns = static_cast<int>(columnX_.size()) - 1;
    Row row;
    row.cells.reserve(static_cast<std::size_t>(columns));
    int lines = 1;
    for (int c = 0; c < columns; ++c) {
        // A row shorter than the table is filled up with empty cells; surplus cells are left out.
        const QString text = c < cells.size() ? cells[c] : QString();
        if (known) {
            // The cache is chosen by column because the same text can wrap differently in a column
            // of another width.
            WrapCache& cache = (*known)[static_cast<std::size_t>(c)];
            auto it = cache.constFind(text);
            if (it == cache.constEnd()) it = cache.insert(text, fit(text, font, metrics, c));
            row.cells.push_back(*it);
        } else {
            row.cells.push_back(fit(text, font, metrics, c));
        }
        lines = std::max(lines, static_cast<int>(row.cells.back().size()));
    }
    // The cell with the most lines sets the height. Three lines of 14 with a padding of 3 and a
    // grid line of 1 give 42 + 6 + 1 = 49.
    row.height = lines * lineHeight(metrics) + 2 * padding_ + gridLine_;
    return row;
}

// The role's font must be the one the row was measured with. Empty lines are not stored but still
// move the baseline down.
void ReportLayout::placeRow(PageContent& out, const Row& row, qreal top, TextRole role) const {
    const QFontMetricsF metrics(font(role), device_);
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        qreal baseline = top + padding_ + metrics.ascent();
        for (const QString& line : row.cells[c]) {
            if (!line.isEmpty()) out.texts.push_back({QPointF(columnX_[c] + padding_, baseline), line, role});
            baseline += lineHeight(metrics);
        }
    }
}

PageContent ReportLayout::page(int index) const {
    PageContent out;
    // An index out of range gives empty content, which drawPage() paints as nothing.
    if (index < 0 || index >= pageCount()) return out;
    const Page& p = pages_[static_cast<std::size_t>(index)];
    const qreal px96 = screenScale_;
    qreal y = body_.top();

    if (p.titleBlock) {
        const QFontMetricsF title(font(TextRole::Title), device_);
        const qreal w = title.horizontalAdvance(report_.title);
        // A title wider than the body starts at the left margin instead of left of it. A title of
        // 400 in a body of 1000 starts 300 in.
        out.texts.push_back({QPointF(body_.left() + std::max<qreal>(0, (body_.width() - w) / 2), y + title.ascent()),
                             report_.title, TextRole::Title});
        y += lineHeight(title) + kTitleBottomPx * px96;
        for (const QString& line : report_.headerLines) {
            out.texts.push_back({QPointF(body_.left(), y + ascent_), line, TextRole::Header});
            y += lineSpacing_;
        }
        // Setting y from the measured height also adds the gap before the table, which the steps
        // above leave out.
        y = body_.top() + titleBlockHeight_;
    }

    // The table: headings, then this page's rows, with the grid around.
    const qreal tableTop = y;
    const qreal left = columnX_.front(), right = columnX_.back();
    out.headingBackgrounds.push_back(QRectF(left, y, right - left, headings_.height));
    out.gridLines.push_back(QLineF(left, y, right, y));
    placeRow(out, headings_, y, TextRole::Heading);
    y += headings_.height;
    out.gridLines.push_back(QLineF(left, y, right, y));
    for (int r = p.firstRow; r < p.endRow; ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        placeRow(out, row, y, TextRole::Cell);
        y += row.height;
        out.gridLines.push_back(QLineF(left, y, right, y));
    }
    // The vertical lines come last because the table's bottom is known only after its rows are
    // placed.
    for (const qreal x : columnX_) out.gridLines.push_back(QLineF(x, tableTop, x, y));

    if (p.note) {
        y += lineSpacing_;
        out.texts.push_back({QPointF(body_.left(), y + ascent_), QStringLiteral("No parameters to report."),
                             TextRole::Note});
    }

    const QString number = QString::number(index + 1);
    const QFontMetricsF metrics(font(TextRole::PageNumber), device_);
    // The number is right-aligned below the body, in the space the bottom margin normally leaves
    // free.
    out.texts.push_back({QPointF(body_.right() - metrics.horizontalAdvance(number),
                                 body_.bottom() + metrics.ascent() + kPageNumberGapPx * px96),
                         number, TextRole::PageNumber});
    return out;
}

void ReportLayout::drawPage(QPainter& painter, int index) const {
    const PageContent content = page(index);
    painter.save();
    // Backgrounds are painted first, so that the grid and the text lie on top of them.
    for (const QRectF& r : content.headingBackgrounds) painter.fillRect(r, QColor(0xe0, 0xe0, 0xe0));
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), gridLine_));
    painter.drawLines(content.gridLines.data(), static_cast<int>(content.gridLines.size()));
    painter.setPen(Qt::black);
    // No role has the value -1, so the first text sets its font; after that the font changes only
    // where the role does.
    int current = -1;
    for (const PlacedText& t : content.texts) {
        if (roleIndex(t.role) != current) {
            current = roleIndex(t.role);
            painter.setFont(font(t.role));
        }
        painter.drawText(t.at, t.text);
    }
    painter.restore();
}

} // namespace kv::rpt
