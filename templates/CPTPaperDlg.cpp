/*
 * Lets the user pick one of five standard papers or type a size in millimetres, choose the
 * orientation and see the page in proportion. The public fields carry the values in and out: they
 * are read when the dialog is first shown, so set them before that, and are written back only when
 * accept succeeds. In between, the two edits hold the working size; choosing a paper fills them,
 * and the preview and accept both read them through ReadEdits. The fields and the table count
 * tenths of a millimetre, the edits whole units.
 */
#include "templates/CPTPaperDlg.h"

#include "platform/CPrompter.h"
#include "widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>

// The row order is also the order of the combo's items, so one index serves both. Sizes are for
// the upright page, in tenths of a millimetre. OnInitDialog falls back to row 1, so moving the
// rows changes that choice.
const CPTPaperDlg::Paper CPTPaperDlg::kPapers[5] = {
    {"A5: 148 mm x 210 mm", 11, 1480, 2100}, {"A4: 210 mm x 297 mm", 9, 2100, 2970},
    {"A3: 297 mm x 420 mm", 8, 2970, 4200},  {"B5: 182 mm x 257 mm", 13, 1820, 2570},
    {"B4: 250 mm x 354 mm", 12, 2500, 3540},
};

namespace {

QString MmText(double tenths)
{
    // Gives 257 for 2570 and 210.5 for 2105. The decimal sign is a point in every locale, as
    // ReadEdits expects.
    return QString::number(tenths / 10.0, 'g', 6);
}

} // namespace

CPTPaperDlg::CPTPaperDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("页面设置"));
    auto named = [](QWidget *w, int id) {
        // The object name is the decimal id, such as 1061 for the standard button.
        w->setObjectName(QString::number(id));
        return w;
    };
    m_standard = new QRadioButton(QStringLiteral("公制标准(&P)"), this);
    m_custom = new QRadioButton(QStringLiteral("自定义大小(&C)"), this);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&O)"), this);
    m_landscape = new QRadioButton(QStringLiteral("横向(&L)"), this);
    m_combo = new QComboBox(this);
    m_width = new QLineEdit(this);
    m_length = new QLineEdit(this);
    m_widthLabel = new QLabel(QStringLiteral("mm  x"), this);
    m_lengthLabel = new QLabel(QStringLiteral("mm"), this);
    m_preview = new QFrame(this);
    named(m_standard, IDC_STANDARD);
    named(m_custom, IDC_CUSTOM);
    named(m_portrait, IDC_PORTRAIT);
    named(m_landscape, IDC_LANDSCAPE);
    named(m_combo, IDC_PAPER);
    named(m_width, IDC_WIDTH);
    named(m_length, IDC_LENGTH);
    named(m_preview, IDC_PREVIEW);
    // Each pair excludes only its own partner, so choosing an orientation leaves the kind of paper
    // alone.
    auto *kind = new QButtonGroup(this);
    kind->addButton(m_standard);
    kind->addButton(m_custom);
    auto *orientation = new QButtonGroup(this);
    orientation->addButton(m_portrait);
    orientation->addButton(m_landscape);
    for (QWidget *w : {static_cast<QWidget *>(m_width), static_cast<QWidget *>(m_length),
                       static_cast<QWidget *>(m_widthLabel), static_cast<QWidget *>(m_lengthLabel)})
        w->setEnabled(false);
    m_preview->setFixedSize(180, 180);
    // The preview is a plain frame that eventFilter paints; the edits are watched for loss of
    // focus, which repaints it.
    m_preview->installEventFilter(this);
    m_width->installEventFilter(this);
    m_length->installEventFilter(this);

    auto *size = new QGroupBox(QStringLiteral("页面尺寸"), this);
    auto *sizeLayout = new QGridLayout(size);
    sizeLayout->addWidget(m_standard, 0, 0);
    sizeLayout->addWidget(m_combo, 0, 1, 1, 4);
    sizeLayout->addWidget(m_custom, 1, 0);
    sizeLayout->addWidget(m_width, 1, 1);
    sizeLayout->addWidget(m_widthLabel, 1, 2);
    sizeLayout->addWidget(m_length, 1, 3);
    sizeLayout->addWidget(m_lengthLabel, 1, 4);
    auto *direction = new QGroupBox(QStringLiteral("页面方向"), this);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_portrait);
    directionLayout->addWidget(m_landscape);
    auto *layout = new QGridLayout(this);
    layout->addWidget(size, 0, 0);
    layout->addWidget(direction, 1, 0);
    layout->addWidget(m_preview, 0, 1, 3, 1);
    layout->addWidget(MakeOkCancelButtons(this), 2, 0);

    // This signal comes from a user's choice only, so filling the combo in code does not load a
    // row.
    connect(m_combo, &QComboBox::activated, this, [this](int row) {
        LoadRow(row);
    });
    // A click handler is not run by setChecked, which is why OnInitDialog calls SetCustom and
    // LoadRow itself. Going back to a standard paper replaces a typed size with that of the
    // selected row.
    connect(m_standard, &QRadioButton::clicked, this, [this] {
        SetCustom(false);
        LoadRow(m_combo->currentIndex());
    });
    connect(m_custom, &QRadioButton::clicked, this, [this] { SetCustom(true); });
    connect(m_portrait, &QRadioButton::clicked, m_preview, qOverload<>(&QWidget::update));
    connect(m_landscape, &QRadioButton::clicked, m_preview, qOverload<>(&QWidget::update));
}

void CPTPaperDlg::showEvent(QShowEvent *event)
{
    // Filling waits for the first show so that the caller can set the fields after construction. A
    // later show keeps what the controls hold.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CPTPaperDlg::OnInitDialog()
{
    m_initialised = true;
    m_combo->clear();
    int row = -1;
    for (int i = 0; i < 5; ++i) {
        m_combo->addItem(QString::fromLatin1(kPapers[i].name));
        if (kPapers[i].code == m_paperSize)
            row = i;
    }
    // A code found in no row, such as 0, means a custom size. The combo then rests on A4, the
    // paper taken if the user switches to standard.
    m_combo->setCurrentIndex(row < 0 ? 1 : row);
    // These texts last only for a custom size; for a standard paper LoadRow replaces them with the
    // table's values.
    m_width->setText(MmText(m_paperWidth));
    m_length->setText(MmText(m_paperLength));
    if (row < 0) {
        m_custom->setChecked(true);
        SetCustom(true);
    } else {
        m_standard->setChecked(true);
        SetCustom(false);
        LoadRow(row);
    }
    (m_orientation != 1 ? m_landscape : m_portrait)->setChecked(true);
}

void CPTPaperDlg::SetCustom(bool custom)
{
    // Disabled edits keep their text, because the preview and accept still read it.
    m_combo->setEnabled(!custom);
    for (QWidget *w : {static_cast<QWidget *>(m_width), static_cast<QWidget *>(m_length),
                       static_cast<QWidget *>(m_widthLabel), static_cast<QWidget *>(m_lengthLabel)})
        w->setEnabled(custom);
    m_preview->update();
}

void CPTPaperDlg::LoadRow(int row)
{
    // A combo without a selection gives -1, which leaves the edits as they are.
    if (row < 0 || row >= 5)
        return;
    m_width->setText(MmText(kPapers[row].width));
    m_length->setText(MmText(kPapers[row].length));
    m_preview->update();
}

bool CPTPaperDlg::ReadEdits(double *width, double *length, bool report)
{
    const QLocale c = QLocale::c();
    // Stops at the first bad edit, so on failure the width may already be written while the length
    // is not.
    for (auto [edit, value] : {std::pair{m_width, width}, std::pair{m_length, length}}) {
        bool ok = false;
        const double v = c.toDouble(edit->text().trimmed(), &ok);
        // Both limits are accepted. The upper one also keeps the stored value within qint16: 3000
        // mm becomes 30000, below 32767. For a number out of range ok stays true, which selects
        // the message.
        if (!ok || v < 1 || v > 3000) {
            if (report) {
                AfxMessageBox(ok ? QStringLiteral("请输入一个介于 1 和 3000 之间的数。")
                                 : QStringLiteral("请输入一个数。"),
                              MB_ICONEXCLAMATION);
                edit->setFocus();
                edit->selectAll();
            }
            return false;
        }
        *value = v;
    }
    return true;
}

QRectF CPTPaperDlg::PreviewPage() const
{
    const QRectF frame = m_preview->rect();
    double w = 0, l = 0;
    // With report false ReadEdits changes nothing in the dialog, so the cast keeps this method
    // const in effect. Unusable text gives an empty rectangle, and no page is drawn.
    if (!const_cast<CPTPaperDlg *>(this)->ReadEdits(&w, &l, false))
        return {};
    if (m_landscape->isChecked())
        std::swap(w, l);
    // The longer side fills the square frame and the page then shrinks to 0.8: in 180 by 180,
    // upright A4 is 127.3 by 180 and ends as 101.8 by 144.
    QSizeF page = w > l ? QSizeF(frame.width(), frame.width() * l / w) : QSizeF(frame.height() * w / l, frame.height());
    page *= 0.8;
    return QRectF(frame.center().x() - page.width() / 2, frame.center().y() - page.height() / 2, page.width(),
                  page.height());
}

bool CPTPaperDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_preview && event->type() == QEvent::Paint) {
        QPainter painter(m_preview);
        painter.fillRect(m_preview->rect(), QColor(0, 255, 255));
        const QRectF page = PreviewPage();
        if (!page.isEmpty()) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            painter.drawRect(page);
        }
        // Ends the event here, so the frame does not paint itself over the page.
        return true;
    }
    if ((watched == m_width || watched == m_length) && event->type() == QEvent::FocusOut)
        m_preview->update();
    return QDialog::eventFilter(watched, event);
}

void CPTPaperDlg::accept()
{
    double width = 0, length = 0;
    if (!ReadEdits(&width, &length, true))
        return;   // the dialog stays open, as refused input should
    // The orientation is stored apart; width and length are not swapped for landscape.
    m_orientation = m_landscape->isChecked() ? 2 : 1;
    if (m_custom->isChecked()) {
        m_paperSize = 0;
        // Adding 0.5 before the cut rounds to the nearest tenth: 210.26 becomes 2103.
        m_paperWidth = qint16(int(width * 10 + 0.5));
        m_paperLength = qint16(int(length * 10 + 0.5));
    } else {
        // A standard paper is taken from the table, not from the edits, so its size matches its
        // code.
        const Paper &row = kPapers[std::clamp(m_combo->currentIndex(), 0, 4)];
        m_paperSize = row.code;
        m_paperWidth = row.width;
        m_paperLength = row.length;
    }
    QDialog::accept();
}
