/*
 * Turns an item's edit type into an in-place editor widget, and later turns that widget back into
 * the cell's text and the database value. NewEditor and StoredValue branch on the same type
 * strings, so a new type has to be handled in both. For dates they also share a dynamic property
 * on the picker: NewEditor leaves the parsed stored value there, and StoredValue reads it to
 * recognise an untouched date and to carry its time of day over.
 */
#include "screens/ItemEditors.h"

#include "model/CItemSet.h"
#include "screens/RecordViewHelpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QTimeEdit>

namespace {

const QString kSexEditor = QStringLiteral("ET_SEX");
const QString kDate = QStringLiteral("ET_DATE");
const QString kTime = QStringLiteral("ET_TIME");
const QString kList = QStringLiteral("ET_COMBOLIST");
const QString kDropDown = QStringLiteral("ET_COMBODROPDOWN");

// The date the picker opened on, when it opened on a stored value.
const char *const kStoredProperty = "hemraStoredDateTime";

// Tries the locale's short format, then the fixed year-first forms, then the locale's long format;
// the first that reads wins. The fixed forms matter in every locale because StoredValue writes
// yyyy-MM-dd.
QDate ParseDate(const QString &text, const QLocale &locale, QDate today)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QDate date = locale.toDate(text, shortFormat);
    // Only a format without a four-digit year needs its century moved. With today in 2024, 24
    // reads as 1924 and becomes 2024, while 50 stays 1950 because that is later than 1944.
    if (date.isValid() && !shortFormat.contains(QStringLiteral("yyy"))) {
        // Qt puts a two-digit year in the 1900s.
        while (date.year() <= today.year() - 80)
            date = date.addYears(100);
        while (date.year() > today.year() + 20)
            date = date.addYears(-100);
    }
    for (const char *format : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d", "yyyy.M.d"}) {
        if (date.isValid())
            break;
        date = QDate::fromString(text, QString::fromLatin1(format));
    }
    if (!date.isValid())
        date = locale.toDate(text, QLocale::LongFormat);
    return date;
}

} // namespace

namespace ItemEditors {

QDateTime ParseShownDateTime(const QString &shown, const QLocale &locale, QDate today)
{
    const QString text = shown.trimmed();
    if (text.isEmpty())
        return {};
    // The time of day, when there is one, follows the date after the last blank.
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank > 0) {
        const QString timeText = text.mid(blank + 1);
        QTime time = QTime::fromString(timeText, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:mm"));
        // A last word that is no time falls through, so that a long date containing blanks is
        // still tried as a whole.
        if (time.isValid()) {
            const QDate date = ParseDate(text.left(blank).trimmed(), locale, today);
            return date.isValid() ? QDateTime(date, time) : QDateTime();
        }
    }
    const QDate date = ParseDate(text, locale, today);
    // A date alone gets midnight, which StoredValue takes to mean that there is no time of day.
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QString TrimRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

QWidget *NewEditor(QWidget *parent, const CItemSet &item, const QString &text, const QRect &rect,
                   int unmatchedSex, QDate defaultDate, Database *db)
{
    const QString &type = item.m_EditType;
    QWidget *editor = nullptr;
    if (type == kSexEditor) {
        auto *combo = new QComboBox(parent);
        // The order matters: StoredValue takes index 1 as 男.
        combo->addItems({QStringLiteral("女"), QStringLiteral("男")});
        const int index = combo->findText(text);
        combo->setCurrentIndex(index >= 0 ? index : unmatchedSex);
        combo->view()->setMinimumWidth(std::max(rect.width(), 40));
        editor = combo;
    } else if (type == kDate) {
        auto *picker = new QDateEdit(parent);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
        const QDateTime stored = ParseShownDateTime(text);
        picker->setDate(stored.isValid() ? stored.date() : defaultDate);
        // Set only for a date read from the cell, so that accepting the default date still counts
        // as a value to store.
        if (stored.isValid())
            picker->setProperty(kStoredProperty, stored);
        editor = picker;
    } else if (type == kTime) {
        auto *picker = new QTimeEdit(parent);
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        const QTime time = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        picker->setTime(time.isValid() ? time : QTime::currentTime());
        editor = picker;
    } else if (type == kList || type == kDropDown) {
        auto *combo = new QComboBox(parent);
        combo->setEditable(type == kDropDown);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QStringList entries = RecordViews::LibraryNames(item.m_Name);
        if (entries.isEmpty())
            entries = RecordViews::DistinctValueTexts(item.m_Name, db);
        RecordViews::AppendNew(entries, RecordViews::MruLines(item.m_MRU));
        combo->addItems(entries);
        combo->view()->setMinimumWidth(std::max(rect.width(), 120));
        editor = combo;
    } else {
        return nullptr;
    }
    editor->setGeometry(rect);
    editor->show();
    return editor;
}

Stored StoredValue(QWidget *editor, const CItemSet &item, QString &text, DaoValue &value)
{
    const QString &type = item.m_EditType;
    // Resetting this first means that Unchanged, NotMine and an emptied drop-down all leave the
    // value at its default.
    value = DaoValue();
    if (type == kSexEditor) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        // Without a combo box the text decides; a box with no selection (-1) counts as 女.
        const bool male = combo ? combo->currentIndex() > 0 : text.contains(QStringLiteral("男"));
        text = male ? QStringLiteral("男") : QStringLiteral("女");
        value = DaoValue(male ? 1 : 0);
        return Stored::Value;
    }
    if (auto *date = qobject_cast<QDateEdit *>(editor); date && type == kDate) {
        const QDateTime stored = date->property(kStoredProperty).toDateTime();
        // Only the dates are compared, since the picker shows no time; the caller's text is left
        // as it was.
        if (stored.isValid() && stored.date() == date->date())
            return Stored::Unchanged;
        text = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        // With 2024-03-05 14:30:00 stored and the 6th picked, this gives 2024-03-06 14:30:00 as a
        // date-time value. A stored midnight, or no stored value, gives the plain date as text.
        if (stored.isValid() && stored.time() != QTime(0, 0)) {
            // A verification date keeps its time of day.
            const QDateTime when(date->date(), stored.time());
            text = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            value = DaoValue(when);
        } else {
            value = DaoValue(text);
        }
        return Stored::Value;
    }
    if (auto *time = qobject_cast<QTimeEdit *>(editor); time && type == kTime) {
        text = time->time().toString(QStringLiteral("HH:mm:ss"));
        value = DaoValue(text);
        return Stored::Value;
    }
    if (type == kList || type == kDropDown) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        // An editable box keeps the caller's text, since what was typed need not be one of the
        // entries.
        if (type == kList && combo && combo->currentIndex() >= 0)
            text = combo->itemText(combo->currentIndex());
        text = RecordViews::LibraryNameOfCode(item.m_Name, TrimRight(text));
        if (!text.isEmpty())
            value = DaoValue(text);
        return Stored::Value;
    }
    return Stored::NotMine;
}

} // namespace ItemEditors
