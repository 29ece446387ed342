#include "screens/ItemEditors.h"

#include "model/CItemSet.h"
#include "screens/RecordViewHelpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QTimeEdit>

namespace {

const QString kSex = QStringLiteral("ET_SEX");
const QString kDate = QStringLiteral("ET_DATE");
const QString kTime = QStringLiteral("ET_TIME");
const QString kList = QStringLiteral("ET_COMBOLIST");
const QString kDropDown = QStringLiteral("ET_COMBODROPDOWN");

} // namespace

namespace ItemEditors {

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
    if (type == kSex) {
        auto *combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("女"), QStringLiteral("男")});
        const int index = combo->findText(text);
        combo->setCurrentIndex(index >= 0 ? index : unmatchedSex);
        combo->view()->setMinimumWidth(std::max(rect.width(), 40));
        editor = combo;
    } else if (type == kDate) {
        auto *picker = new QDateEdit(parent);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
        const QDate date = QLocale().toDate(text, QLocale::ShortFormat);
        picker->setDate(date.isValid() ? date : defaultDate);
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

bool StoredValue(QWidget *editor, const CItemSet &item, QString &text, DaoValue &value)
{
    const QString &type = item.m_EditType;
    value = DaoValue();
    if (type == kSex) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        const bool male = combo ? combo->currentIndex() > 0 : text.contains(QStringLiteral("男"));
        text = male ? QStringLiteral("男") : QStringLiteral("女");
        value = DaoValue(male ? 1 : 0);
        return true;
    }
    if (auto *date = qobject_cast<QDateEdit *>(editor); date && type == kDate) {
        text = date->date().toString(QStringLiteral("yyyy-MM-dd"));
        value = DaoValue(text);
        return true;
    }
    if (auto *time = qobject_cast<QTimeEdit *>(editor); time && type == kTime) {
        text = time->time().toString(QStringLiteral("HH:mm:ss"));
        value = DaoValue(text);
        return true;
    }
    if (type == kList || type == kDropDown) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (type == kList && combo && combo->currentIndex() >= 0)
            text = combo->itemText(combo->currentIndex());
        text = RecordViews::LibraryNameOfCode(item.m_Name, TrimRight(text));
        if (!text.isEmpty())
            value = DaoValue(text);
        return true;
    }
    return false;
}

} // namespace ItemEditors
