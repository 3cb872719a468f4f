#include "janelacalculo.h"

#include "janelas.h"
#include "plataforma.h"
#include "seletordata.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

void pintarCampo(QWidget *campo, const QColor &cor)
{
    QWidget *alvo = campo;
    if (auto *seletor = qobject_cast<SeletorData *>(campo)) {
        seletor->definirCorFundo(cor);
        alvo = seletor->campo();
    }
    QPalette paleta = alvo->palette();
    // Text boxes paint the base; a combo box without a text field paints the button.
    paleta.setColor(QPalette::Base, cor);
    paleta.setColor(QPalette::Button, cor);
    paleta.setColor(QPalette::Text, Qt::black);
    paleta.setColor(QPalette::ButtonText, Qt::black);
    alvo->setPalette(paleta);
}

CamposEntrada::CamposEntrada(QWidget *janela, const QList<QWidget *> &campos)
    : QObject(janela)
{
    for (QWidget *campo : campos) {
        // The picker's keys and focus live in its text field.
        auto *seletor = qobject_cast<SeletorData *>(campo);
        QWidget *vigiado = seletor ? seletor->campo() : campo;
        vigiado->installEventFilter(this);
        m_campos.append(Campo{campo, vigiado});
        pintarCampo(campo, Qt::white);
    }
}

bool CamposEntrada::eventFilter(QObject *objeto, QEvent *evento)
{
    // While the window is torn down its fields go one by one.
    QWidget *campo = nullptr;
    for (const Campo &c : std::as_const(m_campos))
        if (c.vigiado == objeto)
            campo = c.campo;
    if (!campo)
        return false;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(objeto, &tab);
        return true;
    }
    case QEvent::FocusIn:
        pintarTodos(Qt::white);
        pintarCampo(campo, CorFoco);
        return false;
    case QEvent::FocusOut: {
        // The field keeps its colour while another window is in front, or a pop-up: its own drop-down
        // list or calendar takes the keyboard focus while it is open, yet it belongs to the field.
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(evento)->reason();
        if (razao == Qt::PopupFocusReason || razao == Qt::ActiveWindowFocusReason || QApplication::activePopupWidget())
            return false;
        pintarCampo(campo, Qt::white);
        return false;
    }
    default:
        return false;
    }
}

void CamposEntrada::pintarTodos(const QColor &cor)
{
    for (const Campo &c : std::as_const(m_campos))
        if (c.campo)
            pintarCampo(c.campo, cor);
}

JanelaCalculo::JanelaCalculo(bool minimizar, QWidget *pai) : QDialog(pai), m_fundo(fundoEmbutido())
{
    bordaFixa(this, minimizar);
    // The pictures are light whatever the theme, so the labels on them are dark.
    QPalette paleta = palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    setPalette(paleta);
}

QPixmap JanelaCalculo::fundoEmbutido()
{
    Q_INIT_RESOURCE(calculators);
    return QPixmap(QStringLiteral(":/calculadoras/fundo.svg"));
}

void JanelaCalculo::definirFundo(const QPixmap &fundo)
{
    m_fundo = fundo;
    update();
}

void JanelaCalculo::avisarValoresAltos()
{
    Plataforma::atual().mensagem(this, QStringLiteral("Valores muito altos para serem calculados!"),
                                 QStringLiteral("Erro"), QMessageBox::Warning, QMessageBox::Ok);
}

void JanelaCalculo::avisarDataInvalida()
{
    Plataforma::atual().mensagem(this, QStringLiteral("A data digitada é invalida!"), QStringLiteral("Erro"),
                                 QMessageBox::Warning, QMessageBox::Ok);
}

void JanelaCalculo::fixarTamanho(const QSize &pretendido)
{
    setFixedSize(sizeHint().expandedTo(pretendido));
}

void JanelaCalculo::paintEvent(QPaintEvent *evento)
{
    if (m_fundo.isNull())
        return QDialog::paintEvent(evento);
    // Scaled to cover the whole window, centred: the largest part of the picture in the window's proportions.
    QRect origem(QPoint(0, 0), size().scaled(m_fundo.size(), Qt::KeepAspectRatio));
    origem.moveCenter(m_fundo.rect().center());
    QPainter pintor(this);
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawPixmap(rect(), m_fundo, origem);
}
