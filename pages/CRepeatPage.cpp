/*
 * Runs five measurements of one sample, fits a straight line in square-root coordinates to each,
 * and reports how closely the five agree. OnStart drives it: a MeasureRun fills m_raw, AddPoint
 * passes live points from the worker to the chart through queued calls, and each finished curve
 * becomes one pair in m_fits, one row in the list and one entry in m_curves. GetCV, PaintChart and
 * the cursor column all read m_fits, so the list rows must stay in its order. OnAutoTest repeats
 * OnStart with a countdown between passes and logs each pass from m_fits, m_curves and m_done.
 */
#include "pages/CRepeatPage.h"

#include "analyser/CCmd485.h"
#include "calibration/CCaliTesmar.h"
#include "model/LeastSquares.h"
#include "pages/CursorChart.h"
#include "pages/IPageHost.h"
#include "pages/MeasureRun.h"
#include "platform/CPrompter.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/ProgramFolder.h"
#include "widgets/CWaitDlg.h"
#include "platform/QueuedCall.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QString F3(float v)
{
    return QString::asprintf("%.3f", double(v));
}

} // namespace

CRepeatPage::CRepeatPage(CCmd *cmd, CCaliTesmar *cali, QWidget *parent, int level)
    : QWidget(parent), m_pCmd(cmd), m_pCali(cali)
{
    setWindowTitle(QStringLiteral("系统检测"));
    m_chartArea = new CursorChart(m_chart, [this](QPainter &painter) { PaintChart(painter); }, this);
    m_chartArea->setMinimumSize(420, 300);
    // Moving the cursor only recomputes column 2 from the stored pairs; nothing is measured again.
    // The loop is bounded by both counts, so a row without a pair, or a pair without a row, is
    // left alone.
    connect(m_chartArea, &CursorChart::CursorMoved, this, [this](float rate) {
        m_fCursor = rate;
        for (int i = 0; i < m_list->topLevelItemCount() && i < m_fits.GetSize(); ++i)
            m_list->topLevelItem(i)->setText(2, F3(Evaluate(m_fits[i], m_fCursor)));
    });
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({"3", "200", QStringLiteral("光标值"), "t 240", "t 3", QStringLiteral("Δt")});
    m_result = new QLabel(this);
    m_result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_start = new QPushButton(QStringLiteral("开始(&S)"), this);
    // Inside a dialog an auto-default button is pressed by Enter, so typing a number and pressing
    // Enter could otherwise start a measurement.
    m_start->setAutoDefault(false);
    // A command object of type CCmd485 counts only if it reports a test unit; another kind counts
    // as soon as it exists. Measuring also needs the calibration, because OnStart turns raw curves
    // into decay points with it.
    bool testUnit = m_pCmd != nullptr;
    if (auto *bus = dynamic_cast<CCmd485 *>(m_pCmd.get()))
        testUnit = bus->TestUnit() != nullptr;
    m_start->setEnabled(testUnit && m_pCali);

    auto *numberLabel = new QLabel(QStringLiteral("机芯编号"), this);
    m_number = new QLineEdit(this);
    m_auto = new QPushButton(QStringLiteral("自动测试(&A)"), this);
    m_auto->setAutoDefault(false);
    for (QWidget *w : std::initializer_list<QWidget *>{numberLabel, m_number, m_auto})
        w->setVisible(level >= kAutoTestLevel);
    // Copies the state just given to the start button, so it has to come after that call.
    m_auto->setEnabled(m_start->isEnabled());

    auto *side = new QVBoxLayout;
    side->addWidget(m_list, 2);
    side->addWidget(m_result, 1);
    side->addWidget(m_start);
    auto *autoRow = new QHBoxLayout;
    autoRow->addWidget(numberLabel);
    autoRow->addWidget(m_number);
    autoRow->addWidget(m_auto);
    side->addLayout(autoRow);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_chartArea, 3);
    layout->addLayout(side, 2);
    connect(m_start, &QPushButton::clicked, this, &CRepeatPage::OnStart);
    connect(m_auto, &QPushButton::clicked, this, &CRepeatPage::OnAutoTest);

    // The vertical scale runs from 0 at the bottom to 60 at the top.
    m_chart.m_rcLogical.top = 60.0f;
    m_chart.m_rcLogical.bottom = 0.0f;
}

CRepeatPage::~CRepeatPage() = default;

// The polynomial is linear in 1/sqrt(x) and its result is squared. For the pair (1, 2) at x = 4
// the root is 1 + 2 * 0.5 = 2 and the value is 4. x must be above zero.
float CRepeatPage::Evaluate(const CPointF &pair, float x)
{
    const float c[2] = {pair.x, pair.y};
    const float root = EvaluatePolynomial(c, 2, 1.0f / std::sqrt(x));
    return root * root;
}

// Uses the sample deviation (n - 1) of the fitted values, not of measured points. Values 4, 5 and
// 6 have mean 5 and deviation 1, giving 0.2, which the callers multiply by 100 to show 20%.
float CRepeatPage::GetCV(float x) const
{
    const int n = m_fits.GetSize();
    if (n < 2)
        return 0.0f;
    std::vector<double> values;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        values.push_back(double(Evaluate(m_fits[i], x)));
        sum += values.back();
    }
    const double mean = sum / n;
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // Evaluate returns squares, so the mean is zero only when every value is zero; the test avoids
    // 0 / 0.
    if (mean == 0)
        return 0.0f;
    return float(std::sqrt(squares / (n - 1)) / mean);
}

// Walks the whole curve and overwrites the result at each falling crossing, so the last one wins
// when noise crosses the level more than once. Points (1, 250) and (2, 230) with level 240 give 1
// + (-10) * 1 / (-20) = 1.5.
float CRepeatPage::CrossingTime(const CPointArray &raw, float level)
{
    float time = kNotFound;
    for (int i = 0; i + 1 < raw.GetSize(); ++i) {
        const CPointF &a = raw[i];
        const CPointF &b = raw[i + 1];
        // The condition makes a.y strictly greater than b.y, so the divisor cannot be zero.
        if (a.y >= level && level > b.y)
            time = a.x + (level - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    return time;
}

// Divides by n - 1, which is why two values are the minimum. Deltas 2 and 4 have mean 3 and
// squares summing to 2, so the spread is sqrt(2 / 1), about 1.414.
std::optional<float> CRepeatPage::TimeSpread(const std::vector<float> &deltas)
{
    if (deltas.size() < 2)
        return std::nullopt;
    double sum = 0;
    for (float d : deltas)
        sum += d;
    const double mean = sum / double(deltas.size());
    double squares = 0;
    for (float d : deltas)
        squares += (d - mean) * (d - mean);
    return float(std::sqrt(squares / double(deltas.size() - 1)));
}

// Ignores its arguments and recomputes the decay from everything in m_raw so far. An empty decay
// means there is nothing to show yet.
void CRepeatPage::AddPoint(float, float)
{
    const CPointArray decay = DecaySoFar(m_raw, m_pCali);
    if (decay.GetSize() == 0)
        return;
    const CPointF last = decay[decay.GetSize() - 1];
    // Widgets may only be touched on their own thread, so the update is queued. The decay and its
    // last point are captured by value, which leaves the queued call independent of m_raw while
    // the worker goes on filling it.
    QueueCall(this, [this, decay, last] {
        m_decay = decay;
        m_result->setText(QString::asprintf("切变率:%6.2f\n定标值:%6.2f", double(last.x), double(last.y)));
        m_chartArea->AddPixel(last.x, last.y);
    });
}

// The pair for this row must already be in m_fits, so callers add it first. The column order
// matches the header labels set in the constructor.
void CRepeatPage::ListFit(int row, float t240, float t3, float dt)
{
    const CPointF &pair = m_fits[row];
    new QTreeWidgetItem(m_list, {F3(Evaluate(pair, 3)), F3(Evaluate(pair, 200)), F3(Evaluate(pair, m_fCursor)),
                                 F3(t240), F3(t3), F3(dt)});
}

// Replaces the earlier fits, one row per pair in the same order, as the cursor update expects. The
// three time columns stay blank because these pairs bring no crossing times.
void CRepeatPage::SetFits(const QList<std::array<float, 2>> &pairs)
{
    m_fits.RemoveAll();
    m_list->clear();
    for (const std::array<float, 2> &pair : pairs) {
        m_fits.Add(pair[0], pair[1]);
        const CPointF &fit = m_fits[m_fits.GetSize() - 1];
        new QTreeWidgetItem(m_list, {F3(Evaluate(fit, 3)), F3(Evaluate(fit, 200)), F3(Evaluate(fit, m_fCursor))});
    }
    m_chartArea->Invalidate();
}

// The sheet is a local object, and adding the page to its tabs makes the page its descendant. The
// page therefore has to be allocated with new and is destroyed when this function returns.
void CRepeatPage::RunSheet(CRepeatPage *page, QWidget *parent)
{
    QDialog sheet(parent);
    sheet.setWindowTitle(QStringLiteral("系统检测"));
    auto *tabs = new QTabWidget(&sheet);
    tabs->addTab(page, page->windowTitle());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &sheet);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    PageHost::RunModal(sheet);
}

// Each repetition goes through measuring, flushing queued updates, fitting, storing and a pause.
// On cancel or failure the repetitions already finished stay in m_fits, m_curves and m_done, but
// no summary is written.
bool CRepeatPage::OnStart()
{
    if (!m_pCmd || !m_pCali)
        return false;
    CWaitDlg wait;
    wait.Create(this);
    wait.SetStatus(QStringLiteral("正在测试..."));
    wait.SetRange(0, kRepetitions);
    wait.SetStep(1);
    m_fits.RemoveAll();
    m_list->clear();
    m_decay.RemoveAll();
    m_deltas.clear();
    m_result->clear();
    m_done = 0;
    m_chartArea->Invalidate();
    // Draws the emptied chart at once instead of waiting for the event loop, which this function
    // does not return to until the check ends.
    m_chartArea->repaint();

    for (int c = 0; c < kRepetitions; ++c) {
        m_raw.RemoveAll();
        bool ok = false;
        {
            MeasureRun run(m_pCmd, &m_raw, 0, this);
            run.Start();
            bool cancelled = false;
            // Cancelling does not abort the measurement under way: the loop ends, the button is
            // disabled and the run is still joined below.
            while (!run.WaitStep()) {
                if (wait.CheckCancelButton()) {
                    cancelled = true;
                    wait.SetStatus(QStringLiteral("等待本次测试完成后结束..."));
                    wait.EnableCancel(false);
                    break;
                }
            }
            run.StopPumping();
            // Join stands first so that it is called after a cancel too; with the operands
            // swapped, the short circuit would skip it.
            ok = run.Join() && !cancelled;
        }
        // Delivers the AddPoint updates still queued for this page. Arriving later, they would
        // overwrite m_decay with a partial curve after the final one is computed, or during the
        // next repetition.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!ok) {
            wait.DestroyWindow();
            return false;
        }
        wait.StepIt();
        const float t240 = CrossingTime(m_raw, 240.0f);
        const float t3 = CrossingTime(m_raw, 3.0f);
        const float dt = t3 - t240;
        // A run that never crossed a level has no decay time to compare.
        if (t240 != kNotFound && t3 != kNotFound)
            m_deltas.push_back(dt);
        // Replaces the live, partial decay with one computed from the complete raw curve.
        m_decay.RemoveAll();
        m_pCali->DecayRate(m_raw, m_decay);
        // Taking roots turns y = (c0 + c1/sqrt(x))^2 into a straight line: the point (4, 9)
        // becomes (0.5, 3). Points with x at or below zero or with negative y have no such image
        // and are left out.
        std::vector<CPointF> line;
        for (int i = 0; i < m_decay.GetSize(); ++i) {
            if (m_decay[i].x > 0 && m_decay[i].y >= 0)
                line.push_back(CPointF{1.0f / std::sqrt(m_decay[i].x), std::sqrt(m_decay[i].y)});
        }
        // Two points are the least that fix a line. With fewer the pair stays (0, 0) but is still
        // added, so the index in m_fits keeps matching the repetition.
        float coefficients[2] = {0, 0};
        if (line.size() >= 2)
            FitPolynomial(line.data(), int(line.size()), coefficients, 2);
        m_fits.Add(coefficients[0], coefficients[1]);
        // The curve is stored before m_done counts it, since OnAutoTest reads m_curves and m_fits
        // only up to m_done.
        m_curves[size_t(c)] = m_raw;
        m_done = c + 1;
        ListFit(c, t240, t3, dt);
        m_chartArea->Invalidate();
        // Pauses five seconds between repetitions but not after the last, so four times in a full
        // check. Cancel is polled about every 100 ms, and the repetition just finished remains
        // counted.
        if (c + 1 < kRepetitions) {
            wait.SetStatus(QStringLiteral("等待5秒钟..."));
            for (const quint64 start = tickMs(); tickMs() - start < 5000;) {
                if (wait.CheckCancelButton()) {
                    wait.DestroyWindow();
                    return false;
                }
                sleepMs(100);
            }
            wait.SetStatus(QStringLiteral("正在测试..."));
        }
    }
    wait.DestroyWindow();
    const std::optional<float> spread = TimeSpread(m_deltas);
    m_result->setText(QStringLiteral("重复性: ") + QString::asprintf("\n  3: %.2f%%", 100.0 * GetCV(3))
                      + QString::asprintf("\n200: %.2f%%", 100.0 * GetCV(200))
                      + (spread ? QString::asprintf("\n时间标准偏差:%.4f", double(*spread))
                                : QStringLiteral("\n时间标准偏差:-")));
    return true;
}

// Draws one red curve per fit and the points of the latest decay in white.
void CRepeatPage::PaintChart(QPainter &painter)
{
    painter.setPen(Qt::red);
    for (int i = 0; i < m_fits.GetSize(); ++i) {
        QPolygonF line;
        // The step grows with x, 0.1 below 10, 1 below 100 and 10 beyond, because 1/sqrt(x) bends
        // most at small x. That gives about 200 points per curve, and starting at 1 avoids
        // dividing by zero.
        for (float x = 1.0f; x <= 310.0f; x += x < 10 ? 0.1f : x < 100 ? 1.0f : 10.0f)
            line << QPointF(m_chart.DevX(x), m_chart.DevY(Evaluate(m_fits[i], x)));
        painter.drawPolyline(line);
    }
    painter.setPen(Qt::white);
    for (int i = 0; i < m_decay.GetSize(); ++i)
        painter.drawPoint(QPointF(m_chart.DevX(m_decay[i].x), m_chart.DevY(m_decay[i].y)));
}

QString CRepeatPage::LogPath(const QString &number)
{
    return QDir(ProgramFolder()).filePath(QStringLiteral("调试机芯数据/") + number + QStringLiteral(".txt"));
}

// Refusing a leading dot also excludes "." and "..". For example "12.3" passes, while "a/1" and
// ".12" do not.
bool CRepeatPage::IsFileName(const QString &number)
{
    if (number.isEmpty() || number.startsWith(u'.'))
        return false;
    return std::none_of(number.begin(), number.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
    });
}

namespace {

// Written as the Windows text file it always was: GBK with CRLF line ends.
void WriteText(QFile &file, const QString &text)
{
    QString crlf = text;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    file.write(Gbk::encode(crlf));
}

// While it lives, the window's close box and Escape do nothing: the automatic test's
// countdown processes messages, and a sheet closed then would leave the test running on
// unseen with no button to stop it.
class CloseDropper : public QObject
{
public:
    // The filter sits on the application because Escape is delivered to whichever child has the
    // focus, not to the window itself. The destructor removes it, so the blocking lasts exactly as
    // long as the object.
    explicit CloseDropper(QWidget *window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~CloseDropper() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && watched == m_window) {
            event->ignore();
            return true;
        }
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Escape in another top-level window, such as a message box, passes through untouched.
            if (!widget || widget->window() != m_window)
                return false;
            // Taken as a key press, so no shortcut sees it, and the press is dropped.
            event->accept();
            return true;
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

// Serves as both start and stop. While a test runs, the countdown's event processing can enter
// this function a second time; that call only sets m_stop and returns, and the outer call then
// ends its loops.
void CRepeatPage::OnAutoTest()
{
    if (m_autoRunning) {
        m_stop = true;
        return;
    }
    const QString number = m_number->text().trimmed();
    if (number.isEmpty()) {
        AfxMessageBox(QStringLiteral("请填写机芯编号!"));
        return;
    }
    // The number names a file in the log folder and nothing outside it.
    if (!IsFileName(number)) {
        AfxMessageBox(QStringLiteral("机芯编号不能作为文件名!"), MB_ICONSTOP);
        return;
    }
    const QString path = LogPath(number);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An existing log for the same number is emptied, so the file holds only the passes of this
    // test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AfxMessageBox(QStringLiteral("无法创建文件: ") + path, MB_ICONSTOP);
        return;
    }
    const QString rule(70, u'-');
    WriteText(file, QStringLiteral("机芯编号: ") + number + "\n" + QStringLiteral("测试日期: ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                        + "\n" + rule + "\n\n");
    m_autoRunning = true;
    m_stop = false;
    static const float kRates[4] = {1, 3, 10, 200};
    // The text of a pass is collected in memory and written once OnStart has returned, so the time
    // in its heading is when the pass began.
    for (int pass = 1; !m_stop; ++pass) {
        m_auto->setText(QStringLiteral("结束"));
        QString text = QString::asprintf("第 %3d 遍\n", pass) + QStringLiteral("时  间: ")
                       + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + "\n" + QStringLiteral("序  号");
        for (float rate : kRates)
            text += QString::asprintf("%15.0f", double(rate));
        text += "\n" + rule + "\n";
        const bool completed = OnStart();
        // Only the first m_done entries belong to this pass; later ones may still hold curves from
        // an earlier pass. A cancelled pass thus logs the repetitions it finished.
        for (int c = 0; c < m_done; ++c) {
            const CPointArray &curve = m_curves[size_t(c)];
            text += QStringLiteral("时间");
            for (int i = 0; i < curve.GetSize(); ++i)
                text += QString::asprintf(",%g", double(curve[i].x));
            text += "\n" + QStringLiteral("切变率");
            for (int i = 0; i < curve.GetSize(); ++i)
                text += QString::asprintf(",%g", double(curve[i].y));
            text += "\n\n";
        }
        for (int c = 0; c < m_done; ++c) {
            text += QString::asprintf("%6d", c + 1);
            for (float rate : kRates)
                text += QString::asprintf("%15.3f", double(Evaluate(m_fits[c], rate)));
            text += "\n";
        }
        text += rule + "\n" + QStringLiteral("重复性");
        // Width 14 plus the percent sign makes 15 characters, which lines up with the %15.0f
        // headings and the %15.3f values above.
        for (float rate : kRates)
            text += QString::asprintf("%14.2f%%", 100.0 * GetCV(rate));
        text += "\n\n\n";
        WriteText(file, text);
        // Hands each pass to the system straight away, so finished passes do not sit in the file
        // buffer through the countdown and the next check.
        file.flush();
        // A cancelled check ends the automatic test as well.
        if (!completed)
            break;
        const CloseDropper keepOpen(window());
        // Ten one-second steps, each cut into 50 ms slices that process events, so the button
        // stays responsive and a stop takes effect without waiting for the second to end.
        for (int left = 10; left > 0 && !m_stop; --left) {
            m_auto->setText(QString::asprintf("结束...%d", left));
            for (const quint64 start = tickMs(); tickMs() - start < 1000 && !m_stop;) {
                QCoreApplication::processEvents();
                sleepMs(50);
            }
        }
    }
    m_auto->setText(QStringLiteral("自动测试(&A)"));
    m_autoRunning = false;
    file.close();
}
