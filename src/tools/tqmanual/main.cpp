// tqmanual <manual folder> <output.pdf>
//
// Renders the manual: the Markdown files of the folder, in file-name order,
// become one document (each file's first-level headings start a new page),
// written as a PDF on A4 pages with page numbers. Pictures are files beside
// the Markdown, referred to by relative names. Exits 1 with a line on
// standard error naming the file that could not be read or written.
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

int Fail(const QString& text) {
    std::fprintf(stderr, "tqmanual: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// Every first-level heading after the first starts a page.
void BreakBeforeChapters(QTextDocument& document) {
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1) continue;
        if (first) {
            first = false;
            continue;
        }
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return Fail("usage: tqmanual <manual folder> <output.pdf>");
    const QDir folder(args[1]);
    const QStringList files = folder.entryList({"*.md"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return Fail("no Markdown file in " + folder.absolutePath());
    QString markdown;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) return Fail("cannot read " + file.fileName());
        markdown += QString::fromUtf8(file.readAll()) + "\n\n";
    }

    QTextDocument document;
    // Relative picture names resolve in the manual's folder.
    document.setBaseUrl(QUrl::fromLocalFile(folder.absolutePath() + "/"));
    QFont font("DejaVu Sans");
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    BreakBeforeChapters(document);

    const QString output = args[2];
    QPdfWriter writer(output);
    writer.setTitle("Tarvolen and TQ: user guide");
    writer.setCreator("tqmanual");
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                     QPageLayout::Millimeter));
    // The document is laid out on the printable area less a footer line
    // for the page number.
    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    const double footer = writer.resolution() * 0.35;
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(QSizeF(page.width(), page.height() - footer));

    QPainter painter;
    if (!painter.begin(&writer)) return Fail("cannot write " + output);
    const int pages = document.pageCount();
    const double height = page.height() - footer;
    for (int p = 0; p < pages; ++p) {
        if (p > 0) writer.newPage();
        painter.save();
        painter.setClipRect(QRectF(0, 0, page.width(), height));
        painter.translate(0, -height * p);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, height * p, page.width(), height);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(font);
        painter.drawText(QRectF(0, height, page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                         QString::number(p + 1));
    }
    if (!painter.end()) return Fail("cannot write " + output);
    const QFileInfo written(output);
    if (!written.exists() || written.size() == 0) return Fail("cannot write " + output);
    return 0;
}
