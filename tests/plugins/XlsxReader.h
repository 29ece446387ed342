#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// Runs Debian's python3 (where python3-openpyxl is installed, whatever python3 comes
// first on the path) on a script given the arguments; its standard output.
inline QByteArray RunOpenpyxl(const QString &script, const QStringList &arguments)
{
    QProcess python;
    const QString system = QStringLiteral("/usr/bin/python3");
    python.start(QFile::exists(system) ? system : QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return "error: " + python.readAllStandardError();
    return python.readAllStandardOutput();
}

// A workbook as openpyxl reads it back: the sheet names in order, the active sheet, and
// per sheet its rows of cell texts plus, per cell that has them, its number format,
// bold font and formula ("A1": "0.00%|bold").
struct XlsxContent
{
    QStringList sheets;
    QString active;
    QJsonObject rows;
    QJsonObject styles;
    QJsonObject selected;   // sheet name: tab selected
    QString error;

    QList<QStringList> rowsOf(const QString &sheet) const
    {
        QList<QStringList> out;
        for (const QJsonValue &row : rows.value(sheet).toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            out << cells;
        }
        return out;
    }
};

inline XlsxContent ReadXlsx(const QString &path)
{
    static const QString script = QStringLiteral(R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title, "rows": {}, "styles": {}, "selected": {}}
for ws in wb.worksheets:
    out["rows"][ws.title] = [["" if c.value is None else str(c.value) for c in row] for row in ws.iter_rows()]
    styles = {}
    for row in ws.iter_rows():
        for c in row:
            marks = []
            if c.number_format != "General": marks.append(c.number_format)
            if c.font is not None and c.font.b: marks.append("bold")
            if marks: styles[c.coordinate] = "|".join(marks)
    out["styles"][ws.title] = styles
    out["selected"][ws.title] = bool(ws.sheet_view.tabSelected)
print(json.dumps(out, ensure_ascii=False))
)py");
    const QByteArray output = RunOpenpyxl(script, {path});
    XlsxContent content;
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    if (json.isEmpty()) {
        content.error = QString::fromUtf8(output);
        return content;
    }
    for (const QJsonValue &name : json.value(QStringLiteral("sheets")).toArray())
        content.sheets << name.toString();
    content.active = json.value(QStringLiteral("active")).toString();
    content.rows = json.value(QStringLiteral("rows")).toObject();
    content.styles = json.value(QStringLiteral("styles")).toObject();
    content.selected = json.value(QStringLiteral("selected")).toObject();
    return content;
}
