#pragma once

#include <QDialog>
#include <QRect>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Page setup of a template (dialog 163): a standard paper or a custom size in
// millimetres, and the orientation, with a small preview.
class CPTPaperDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 163;
    static constexpr int IDC_STANDARD = 1061;
    static constexpr int IDC_PAPER = 1062;
    static constexpr int IDC_CUSTOM = 1063;
    static constexpr int IDC_WIDTH = 1064;
    static constexpr int IDC_LENGTH = 1065;
    static constexpr int IDC_PORTRAIT = 1068;
    static constexpr int IDC_LANDSCAPE = 1069;
    static constexpr int IDC_PREVIEW = 1083;

    struct Paper
    {
        const char *name;
        qint16 code, width, length;
    };
    static const Paper kPapers[5];

    explicit CPTPaperDlg(QWidget *parent = nullptr);

    qint16 m_orientation = 1;    // 1 portrait, 2 landscape
    qint16 m_paperSize = 9;      // 0 custom
    qint16 m_paperWidth = 2100;  // 0.1 mm
    qint16 m_paperLength = 2970;

    // The preview's page rectangle inside its frame.
    QRectF PreviewPage() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void accept() override;

private:
    void OnInitDialog();
    void SetCustom(bool custom);
    void LoadRow(int row);
    // The edits' values in millimetres; false (after the message) when one is invalid.
    bool ReadEdits(double *width, double *length, bool report);

    QRadioButton *m_standard, *m_custom, *m_portrait, *m_landscape;
    QComboBox *m_combo;
    QLineEdit *m_width, *m_length;
    QLabel *m_widthLabel, *m_lengthLabel;
    QWidget *m_preview;
    bool m_initialised = false;
};
