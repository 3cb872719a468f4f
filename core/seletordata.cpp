/*
 * Joins a line edit and a calendar popup into one date field whose only stored value is the line
 * edit's text. Typing reaches the event filter first, which notes whether the key erases, and then
 * the edit handler, which adds slashes using that note. A day picked in the popup is written back
 * through the same text. Reads parse the text afresh, so an impossible date stays visible as typed
 * while the date itself reads as invalid.
 */
#include "seletordata.h"

#include "plataforma.h"
#include "textos.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>

SeletorData::SeletorData(QWidget *pai)
    : QWidget(pai), m_campo(new QLineEdit(this)), m_botao(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_campo, 1);
    layout->addWidget(m_botao);

    m_campo->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    m_campo->setMaxLength(10);
    // Checks the shape only: both slashes are optional so that partial input and eight bare digits
    // pass, and "99/99/9999" passes too, to be rejected when parsed.
    m_campo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}/?[0-9]{0,2}/?[0-9]{0,4}")), m_campo));
    m_campo->setClearButtonEnabled(false);
    m_campo->installEventFilter(this);
    // Measured on eleven characters, one more than the longest date.
    m_campo->setMinimumWidth(m_campo->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);

    m_botao->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar-symbolic")));
    m_botao->setToolTip(QStringLiteral("Escolher a data no calendário"));
    m_botao->setAccessibleName(QStringLiteral("Abrir calendário"));
    // A click on the button must not pull the focus out of the field.
    m_botao->setFocusPolicy(Qt::NoFocus);

    // Focus given to the picker lands in the inner field, which is why the filter watches that
    // one.
    setFocusProxy(m_campo);
    setFocusPolicy(Qt::StrongFocus);

    connect(m_botao, &QToolButton::clicked, this, &SeletorData::abrirCalendario);
    // textEdited fires for the person's edits, not for setText, so the handler can rewrite the
    // text without calling itself.
    connect(m_campo, &QLineEdit::textEdited, this, &SeletorData::editado);
}

QString SeletorData::texto() const
{
    const QString t = Textos::aparar(m_campo->text());
    const QDate d = Textos::lerDataTela(t);
    return d.isValid() ? Textos::dataTela(d) : t;
}

void SeletorData::definirTexto(const QString &texto)
{
    m_campo->setText(Textos::aparar(texto));
}

QDate SeletorData::data() const
{
    return Textos::lerDataTela(m_campo->text());
}

// An invalid date becomes an empty text, which empties the field.
void SeletorData::definirData(const QDate &data)
{
    m_campo->setText(Textos::dataTela(data));
}

void SeletorData::limpar()
{
    m_campo->clear();
}

bool SeletorData::vazio() const
{
    return texto().isEmpty();
}

void SeletorData::definirCorFundo(const QColor &cor)
{
    QPalette paleta = m_campo->palette();
    paleta.setColor(QPalette::Base, cor);
    m_campo->setPalette(paleta);
}

void SeletorData::editado(const QString &texto)
{
    // Eight digits at once (pasted) take both slashes.
    static const QRegularExpression soDigitos(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
    // "31122026" becomes "31/12/2026".
    if (const auto partes = soDigitos.match(texto); partes.hasMatch()) {
        m_campo->setText(partes.captured(1) + u'/' + partes.captured(2) + u'/' + partes.captured(3));
        return;
    }
    // Slashes come by themselves after the day and the month, when typing forward at the end.
    static const QRegularExpression diaOuMes(QStringLiteral("^([0-9]{2}|[0-9]{2}/[0-9]{2})$"));
    // "31" becomes "31/" and "31/12" becomes "31/12/". A digit corrected in the middle leaves the
    // cursor before the end, so nothing is added.
    if (!m_apagando && diaOuMes.match(texto).hasMatch() && m_campo->cursorPosition() == texto.size())
        m_campo->setText(texto + u'/');
}

bool SeletorData::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_campo) {
        switch (evento->type()) {
        // The picker keeps the focus while its own calendar is open: the signals tell only when the
        // focus comes from, or goes to, another control.
        case QEvent::FocusIn:
            if (!m_comFoco) {
                m_comFoco = true;
                emit focoEntrou();
            }
            break;
        case QEvent::FocusOut:
            // While the popup is up the flag stays true, so the focus coming back from it does not
            // emit focoEntrou again.
            if (m_comFoco && static_cast<QFocusEvent *>(evento)->reason() != Qt::PopupFocusReason
                && !(m_janelaCalendario && m_janelaCalendario->isVisible())) {
                m_comFoco = false;
                emit focoSaiu();
            }
            break;
        case QEvent::KeyPress: {
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            emit teclaPressionada(tecla->key());
            // Set before the field handles the key, because editado runs as a result of it.
            // Otherwise erasing the slash of "31/" would leave "31" and bring it straight back.
            m_apagando = tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Delete;
            // A slash typed where the field already put one is taken as that one.
            const int cursor = m_campo->cursorPosition();
            if (tecla->text() == QLatin1String("/") && !m_campo->hasSelectedText() && cursor > 0
                && m_campo->text().at(cursor - 1) == u'/')
                return true;
            if (tecla->key() == Qt::Key_F4 || (tecla->key() == Qt::Key_Down && tecla->modifiers() & Qt::AltModifier)) {
                abrirCalendario();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void SeletorData::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // The focus lives in the inner field: give it the name a screen reader should announce.
    QString nome = accessibleName();
    // A name set on the picker itself wins; otherwise the label whose buddy is the picker supplies
    // it, without its mnemonic mark. Looking at show time finds labels created after the picker.
    if (nome.isEmpty()) {
        for (const QLabel *rotulo : window()->findChildren<QLabel *>()) {
            if (rotulo->buddy() == this) {
                nome = rotulo->text().remove(u'&');
                break;
            }
        }
    }
    if (!nome.isEmpty())
        m_campo->setAccessibleName(nome);
}

void SeletorData::abrirCalendario()
{
    // Built on first use and kept; both pointers are set together, so testing one is enough.
    if (!m_janelaCalendario) {
        m_janelaCalendario = new QWidget(this, Qt::Popup);
        auto *layout = new QHBoxLayout(m_janelaCalendario);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendario = new QCalendarWidget(m_janelaCalendario);
        m_calendario->setGridVisible(true);
        m_calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendario);
        auto escolher = [this](QDate d) {
            definirData(d);
            m_janelaCalendario->hide();
            // Hidden first, then the focus returns to the field for typing to go on.
            m_campo->setFocus(Qt::PopupFocusReason);
        };
        connect(m_calendario, &QCalendarWidget::clicked, this, escolher);
        connect(m_calendario, &QCalendarWidget::activated, this, escolher);
    }
    const QDate atual = data();
    // Empty or unparsable text opens on today; the field changes only when a day is picked.
    m_calendario->setSelectedDate(atual.isValid() ? atual : Plataforma::atual().agora().date());
    // The size must be settled before the position is worked out from it.
    m_janelaCalendario->adjustSize();
    // Below the field, or above it when the screen ends first.
    QRect area(mapToGlobal(QPoint(0, height())), m_janelaCalendario->size());
    if (const QScreen *tela = screen()) {
        const QRect disponivel = tela->availableGeometry();
        // With the field's top at 1000, its height 30, a popup 200 high and a screen ending at
        // 1079, the popup would span 1030 to 1229, so it moves to 800 to 999.
        if (area.bottom() > disponivel.bottom())
            area.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
        if (area.right() > disponivel.right())
            area.moveRight(disponivel.right());
    }
    m_janelaCalendario->move(area.topLeft());
    m_janelaCalendario->show();
    m_calendario->setFocus();
}
