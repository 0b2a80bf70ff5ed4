/*
 * Builds the login dialog from widgets placed at fixed pixel positions: a top strip with a drawn
 * database picture, the server name edit and the connect and cancel buttons, and a lower panel
 * with a red hint line, the account-set grid, the select button and the backup folder edit. The
 * helpers in the anonymous namespace each create one widget with its object name, position and
 * text. CreateComponents also wires the buttons and the grid to the dialog's handlers. SetTabOrder
 * chains focus through the inputs. FitLabels shrinks label fonts against the texts the labels hold
 * when it runs.
 */
#include "base/EventGuard.h"
#include "common/CjkFont.h"
#include "controls/TSupGrids.h"
#include "ui/login/TfmLogin.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <limits>

namespace {

// The picture beside the server name: a database drum.
QPixmap DatabasePicture()
{
    // 32 by 32 to match Image1's geometry, and transparent so that only the drum shows on the
    // dialog.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor side(40, 110, 190);
    const QColor edge = side.darker(160);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(side);
    // Half-pixel coordinates put the 1-pixel pen on whole pixels, so the edges stay sharp.
    painter.drawRect(QRectF(4.5, 8.5, 23, 17));
    painter.drawEllipse(QRectF(4.5, 21.5, 23, 8));
    painter.setPen(Qt::NoPen);
    // Filled without a pen, this covers the body's lower edge and the upper arc of the bottom
    // ellipse, leaving the bottom's curve as the drum's base.
    painter.drawRect(QRectF(5, 9, 22, 17));
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: 180° to 360° is the lower half of each ellipse,
    // drawn as the two bands around the body.
    for (const qreal top : { 10.5, 16.5 })
        painter.drawArc(QRectF(4.5, top, 23, 8), 180 * 16, 180 * 16);
    painter.setBrush(side.lighter(150));
    // The lid is drawn last so it covers the body's top edge.
    painter.drawEllipse(QRectF(4.5, 4.5, 23, 8));
    return picture;
}

// The font of the label, made smaller until its text fits the width and, drawn from the label's
// top, ends a pixel above height: Chinese glyphs at 12 px outgrow some rooms of the design.
void FitText(QLabel* label, int width, int height = std::numeric_limits<int>::max())
{
    QFont font = label->font();
    // The height test takes the ascent plus the lowest inked pixel below the baseline: with ascent
    // 11 and bottom 3, 11 + 3 + 2 = 16 needs a height of at least 16.
    auto fits = [&] {
        const QFontMetrics metrics(font);
        return metrics.horizontalAdvance(label->text()) <= width
            && metrics.ascent() + metrics.tightBoundingRect(label->text()).bottom() + 2 <= height;
    };
    // Shrinking stops at 9 px even if the text still does not fit. A font sized in points reports
    // a pixel size of -1, so it is left unchanged.
    while (font.pixelSize() > 9 && !fits())
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

QLabel* NewLabel(QWidget* parent, const QString& name, int left, int top, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    // Without a set width, the label is sized to its text in the current font.
    label->adjustSize();
    return label;
}

// A panel with a raised inner and a lowered outer bevel: an etched box.
QFrame* NewBevelPanel(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    panel->setGeometry(geometry);
    return panel;
}

QPushButton* NewButton(QWidget* parent, const QString& name, const QRect& geometry, const QString& text,
    QStyle::StandardPixmap glyph)
{
    auto* button = new QPushButton(parent->style()->standardIcon(glyph), text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Enter clicks the focused button alone (keyPressEvent): no button is the dialog's default.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* NewEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

} // namespace

void TfmLogin::CreateComponents()
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(QStringLiteral("登录数据库服务器"));
    setFont(CjkFont());
    // 318 is pTop's 92 plus Panel2's 226, and Panel2 starts at 92, directly below pTop.
    setFixedSize(384, 318);

    pTop = new QWidget(this);
    pTop->setObjectName(QStringLiteral("pTop"));
    pTop->setGeometry(0, 0, 384, 92);
    Image1 = new QLabel(pTop);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 25, 32, 32);
    Image1->setPixmap(DatabasePicture());
    pInput = NewBevelPanel(pTop, QStringLiteral("pInput"), { 56, 13, 217, 51 });
    Label1 = NewLabel(pInput, QStringLiteral("Label1"), 8, 22, QStringLiteral("服务器名称"));
    edServerName = NewEdit(pInput, QStringLiteral("edServerName"), { 72, 18, 134, 20 });
    btnCancel = NewButton(pTop, QStringLiteral("btnCancel"), { 280, 41, 75, 24 }, QStringLiteral("放弃"),
        QStyle::SP_DialogCancelButton);
    btnConn = NewButton(pTop, QStringLiteral("btnConn"), { 280, 12, 75, 25 }, QStringLiteral("连接"),
        QStyle::SP_DialogApplyButton);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 92, 384, 226);
    Label2 = NewLabel(Panel2, QStringLiteral("Label2"), 5, 0, QStringLiteral("连接成功，请选择账套："));
    lbHint = new QLabel(Panel2);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    // Only 12 px high and created without text; its palette colours the text red.
    lbHint->setGeometry(5, 14, 372, 12);
    QPalette hintPalette = lbHint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(250, 22, 16));
    lbHint->setPalette(hintPalette);

    gProfile = new TSupGrids(Panel2);
    gProfile->setObjectName(QStringLiteral("gProfile"));
    gProfile->setGeometry(4, 30, 365, 131);
    // Whole rows are selected and columns can be resized by the user; editing is not enabled.
    gProfile->SetOptions(TStringGrid::goFixedVertLine | TStringGrid::goFixedHorzLine | TStringGrid::goVertLine
        | TStringGrid::goHorzLine | TStringGrid::goColSizing | TStringGrid::goRowSelect);
    gProfile->SetColCount(3);
    gProfile->SetRowCount(10);
    gProfile->SetDefaultRowHeight(17);
    // The widths 30 + 147 + 164 = 341 fit inside the grid's 365 px.
    gProfile->SetColWidths(0, 30);
    gProfile->SetColWidths(1, 147);
    gProfile->SetColWidths(2, 164);
    // The first row holds the three column titles, above the nine rows left for account sets.
    gProfile->SetCells(0, 0, QStringLiteral("编号"));
    gProfile->SetCells(1, 0, QStringLiteral("账套名称"));
    gProfile->SetCells(2, 0, QStringLiteral("数据库名称"));

    btnSelect = NewButton(Panel2, QStringLiteral("btnSelect"), { 285, 176, 75, 24 },
        QStringLiteral("选择账套"), QStyle::SP_DialogOkButton);
    Panel1 = NewBevelPanel(Panel2, QStringLiteral("Panel1"), { 4, 167, 182, 43 });
    Label5 = NewLabel(Panel1, QStringLiteral("Label5"), 7, 5, QStringLiteral("数据备份目录"));
    edBackupDir = NewEdit(Panel1, QStringLiteral("edBackupDir"), { 7, 18, 168, 20 });

    // Cancel rejects the dialog directly; the other handlers go through Guarded.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConn, &QPushButton::clicked, this, [this] { Guarded([this] { btnConnClick(); }); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { Guarded([this] { btnSelectClick(); }); });
    connect(gProfile, &TSupGrids::OnDblClick, this, [this] { Guarded([this] { gProfileDblClick(); }); });
    connect(gProfile, &TSupGrids::OnKeyPress, this,
        [this](QChar& key) { Guarded([&] { gProfileKeyPress(key); }); });
}

void TfmLogin::SetTabOrder()
{
    const QList<QWidget*> order { edServerName, btnCancel, btnConn, btnSelect, gProfile, edBackupDir };
    // Each widget is chained to the one before it: six widgets give five calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfmLogin::FitLabels()
{
    // Only the width limits the hint, since height keeps its default maximum.
    FitText(lbHint, lbHint->width()); // at 12 px the text is wider than its label in most CJK fonts
    // The width leaves Label5's left margin on both sides, 182 - 2 × 7 = 168, the width of
    // edBackupDir. The height 18 - 5 = 13 keeps the text's ink above the edit.
    FitText(Label5, Panel1->width() - 2 * Label5->x(), edBackupDir->y() - Label5->y());
    // NewLabel sized the label for the old font, so it is sized again for the new one.
    Label5->adjustSize();
}
