#include "runtime/report/qt/report_printer_qt.h"

#include <QFile>
#include <QFont>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <memory>

#include "runtime/os/files.h"
#include "runtime/os/path.h"
#include "runtime/os/trace.h"
#include "runtime/report/report_printer.h"
#include "runtime/ui/image.h"

namespace rt::qt {
namespace {

// The texts of a page picture. They are drawn as text (so a PDF keeps them as text, searchable
// and sharp) rather than through the SVG renderer, which turns them into outlines.
struct PageText {
    double x = 0, y = 0, size = 10;
    QString family, text;
    bool bold = false, italic = false, underline = false;
    QColor colour = Qt::black;
};

QColor parseColour(const QString& s) {
    QColor c(s);
    return c.isValid() ? c : QColor(Qt::black);
}

// Splits the page into its texts and the rest.
bool readPage(const QByteArray& svg, QByteArray& withoutTexts, std::vector<PageText>& texts, QRectF& viewBox) {
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        auto a = xml.attributes();
        if (xml.name() == u"svg") {
            QStringList vb = a.value("viewBox").toString().split(' ', Qt::SkipEmptyParts);
            if (vb.size() == 4)
                viewBox = QRectF(vb[0].toDouble(), vb[1].toDouble(), vb[2].toDouble(), vb[3].toDouble());
        } else if (xml.name() == u"text") {
            PageText t;
            t.x = a.value("x").toDouble();
            t.y = a.value("y").toDouble();
            t.size = a.value("font-size").toDouble();
            t.family = a.value("font-family").toString();
            t.bold = a.value("font-weight") == u"bold";
            t.italic = a.value("font-style") == u"italic";
            t.underline = a.value("text-decoration") == u"underline";
            t.colour = parseColour(a.value("fill").toString());
            t.text = xml.readElementText();
            texts.push_back(std::move(t));
        }
    }
    if (xml.hasError()) return false;
    QString rest = QString::fromUtf8(svg);
    rest.remove(QRegularExpression(QStringLiteral("<text[^>]*>[^<]*</text>")));
    withoutTexts = rest.toUtf8();
    return true;
}

// The PDF's bytes on their way into the part file of the target.
class PartFileDevice : public QIODevice {
public:
    explicit PartFileDevice(ReplacingFile& file) : file_(file) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        return file_.write(std::string_view(data, static_cast<std::size_t>(length))) ? length : -1;
    }

private:
    ReplacingFile& file_;
};

class QtReportPrinter : public ReportPrinter {
public:
    bool begin(const PrintJobOptions& options) override {
        end();
        refused_ = false;
        if (!options.outputFile.empty()) {
            // The PDF goes into a part file that replaces an earlier file only when the job has
            // ended whole. A folder that does not exist or a file without the right to write is
            // found out here, before anything is taken for printed.
            if (!file_.open(options.outputFile)) {
                trace("report: cannot write " + options.outputFile + ": " + file_.errorText());
                return false;
            }
            fileName_ = options.outputFile;
            partDevice_ = std::make_unique<PartFileDevice>(file_);
            partDevice_->open(QIODevice::WriteOnly);
            auto pdf = std::make_unique<QPdfWriter>(partDevice_.get());
            pdf->setResolution(1200);
            pdf->setTitle(QString::fromStdString(options.title));
            device_ = std::move(pdf);
            return true;
        }
        QPrinterInfo info = options.printer.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(QString::fromStdString(options.printer));
        if (info.isNull()) {
            trace("report: no printer " + (options.printer.empty() ? std::string("(default)") : options.printer));
            return false;
        }
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(info.printerName());
        printer->setDocName(QString::fromStdString(options.title));
        printer->setFullPage(true);
        device_ = std::move(printer);
        return true;
    }

    bool printPage(const std::string& pageFile) override {
        if (!device_) return false;
        QFile in(QString::fromStdString(resolvePath(pageFile)));
        QByteArray data, rest;
        std::vector<PageText> texts;
        QRectF viewBox;
        if (in.open(QIODevice::ReadOnly)) data = in.readAll();
        if (data.isEmpty() || !readPage(data, rest, texts, viewBox)) {
            trace("report: cannot read the page picture " + pageFile);
            return false;
        }
        QSvgRenderer svg(rest);
        if (!svg.isValid()) {
            trace("report: cannot read the page picture " + pageFile);
            return false;
        }
        if (viewBox.isEmpty()) viewBox = svg.viewBoxF();
        // The picture's own size (CSS pixels at 96 per inch) gives the paper.
        ImageSize px = readImageSize(resolvePath(pageFile));
        QSizeF points = px.ok ? QSizeF(px.width * 72.0 / 96.0, px.height * 72.0 / 96.0) : QSizeF(595, 842);
        bool landscape = points.width() > points.height();
        QPageSize size(landscape ? points.transposed() : points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
        QPageLayout layout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (!painter_) {
            device_->setPageLayout(layout);
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(device_.get())) {
                trace("report: the printer cannot start");
                painter_.reset();
                refused_ = true;
                return false;
            }
        } else {
            device_->setPageLayout(layout);
            if (!device_->newPage()) return false;
        }
        QRectF target(0, 0, painter_->device()->width(), painter_->device()->height());
        svg.render(painter_.get(), target);
        if (viewBox.width() > 0 && viewBox.height() > 0) {
            painter_->save();
            painter_->scale(target.width() / viewBox.width(), target.height() / viewBox.height());
            painter_->translate(-viewBox.x(), -viewBox.y());
            for (const auto& t : texts) {
                if (t.size <= 0) continue;
                // Fonts are set at 100 pixels and scaled down, so small sizes in large units keep
                // their exact size.
                QFont font(t.family);
                font.setPixelSize(100);
                font.setBold(t.bold);
                font.setItalic(t.italic);
                font.setUnderline(t.underline);
                font.setKerning(false);
                font.setHintingPreference(QFont::PreferNoHinting);
                painter_->save();
                painter_->translate(t.x, t.y);
                painter_->scale(t.size / 100, t.size / 100);
                painter_->setFont(font);
                painter_->setPen(t.colour);
                painter_->drawText(QPointF(0, 0), t.text);
                painter_->restore();
            }
            painter_->restore();
        }
        return true;
    }

    bool end() override {
        bool ok = true;
        const bool printed = painter_ != nullptr;
        if (painter_) ok = painter_->end();
        painter_.reset();
        device_.reset();
        partDevice_.reset();
        if (!fileName_.empty()) {
            // A PDF without its end cannot be read, and a job without a page has nothing to
            // give: the earlier file stays then.
            if (ok && printed && !file_.commit()) {
                trace("report: cannot write " + fileName_ + ": " + file_.errorText());
                ok = false;
            }
            file_.abandon();
            fileName_.clear();
        }
        return ok;
    }

    bool refused() const override { return refused_; }

    ~QtReportPrinter() override { end(); }

private:
    bool refused_ = false;
    ReplacingFile file_;
    std::string fileName_;
    std::unique_ptr<PartFileDevice> partDevice_;
    std::unique_ptr<QPagedPaintDevice> device_;  // the printer or the PDF writer
    std::unique_ptr<QPainter> painter_;
};

PrinterInfo info(const PrintJobOptions& options) {
    if (!options.outputFile.empty()) return {"PDF file", options.outputFile};
    QPrinterInfo p = options.printer.empty() ? QPrinterInfo::defaultPrinter()
                                             : QPrinterInfo::printerInfo(QString::fromStdString(options.printer));
    if (p.isNull()) return {options.printer.empty() ? std::string("(no printer)") : options.printer, {}};
    std::string location = p.location().toStdString();
    return {p.printerName().toStdString(), location.empty() ? std::string("CUPS") : location};
}

}  // namespace

void installReportPrinter() {
    setReportPrinter([] { return std::make_unique<QtReportPrinter>(); }, info);
}

}  // namespace rt::qt
