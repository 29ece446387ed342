#pragma once

#include "plugins/kobrin/ZipPackage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// A spreadsheet workbook in the Office Open XML form (.xlsx), written without a
// spreadsheet application: open or create, list, add and rename sheets, set cells of the
// sheets added here as inline texts, save. An opened workbook keeps every part it does
// not change byte for byte; the parts it changes (the workbook's sheet list, its
// relationships and content types, the sheet that loses the selection) are spliced, not
// rewritten. Every failure leaves errorString() for the operator.
class Workbook
{
public:
    Workbook();
    ~Workbook();

    // A new workbook of one sheet, "Sheet1".
    bool create();
    // An existing workbook's bytes; false for anything that is not an .xlsx workbook.
    bool open(const QByteArray &bytes);
    // The file's workbook; a legacy .xls workbook is named as such.
    bool openFile(const QString &path);

    QStringList sheetNames() const;
    // The index of the sheet of that name, compared without regard to case; -1 if none.
    int findSheet(const QString &name) const;
    // A new empty sheet of that name before all others, made the active one.
    bool addSheet(const QString &name);
    bool renameSheet(int index, const QString &name);
    // The cell (1-based row and column) of a sheet added or created here, as a text.
    bool setCell(int sheet, int row, int column, const QString &text);

    // The package as it stands now; the workbook stays open for more changes.
    std::optional<QByteArray> build();
    // Writes a temporary file in the file's folder and renames it over the file, so an
    // interrupted save leaves the previous workbook.
    bool save(const QString &path);

    const QString &errorString() const { return m_error; }

    // Why a spreadsheet application would refuse the name beside the others; empty if
    // it would not.
    static QString sheetNameError(const QString &name, const QStringList &others);

private:
    struct Sheet
    {
        QString name;
        QString originalName;   // as the opened package holds it
        bool added = false;
        QString part;    // the package entry of the sheet's own XML
        QString relId;   // a new sheet's relationship
        int sheetId = 0;
        std::map<int, std::map<int, QString>> cells;
    };

    bool fail(const QString &message);
    bool readStructure();
    bool readContentTypes();
    bool readWorkbookRelationships(std::map<QString, QString> &targets);
    std::optional<QByteArray> editedWorkbook();
    std::optional<QByteArray> editedRelationships(const QList<const Sheet *> &added);
    std::optional<QByteArray> editedContentTypes(const QList<const Sheet *> &added);
    std::optional<QByteArray> deselectedSheet(const Sheet &sheet);
    QByteArray sheetXml(const Sheet &sheet, bool selected) const;
    QString newPartName() const;
    QString newRelationshipId() const;

    ZipPackage m_package;
    QString m_error;
    QString m_workbookPart;
    QString m_relationshipsPart;
    QStringList m_relationshipIds;
    QList<Sheet> m_sheets;
    int m_original = 0;   // sheets the package held when opened
};
