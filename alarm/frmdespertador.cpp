/*
 * Drives one alarm from the fields of its form. ativar checks the fields, notes the moment of
 * arming, starts the timer and locks the fields; each tick runs verificar, which asks
 * Horario::vencido whether the chosen minute has come and, if so, hands the title and message to a
 * frmalerta and closes this window. desativar and closeEvent stop the timer early. Nothing is
 * copied on arming except the moment: the locked fields themselves hold the alarm.
 */
#include "frmdespertador.h"
#include "ui_frmdespertador.h"

#include "frmalerta.h"
#include "horario.h"
#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

frmdespertador::frmdespertador(QWidget *pai)
    : QWidget(pai), ui(new Ui::frmdespertador), m_tmralerta(new QTimer(this))
{
    ui->setupUi(this);
    bordaFixa(this, true);
    m_tmralerta->setObjectName(QStringLiteral("tmralerta"));
    // A tick every 400 ms notices a new minute within its first second, as long as the event loop
    // runs.
    m_tmralerta->setInterval(400);
    ui->cbodata->definirData(Plataforma::atual().agora().date());
    ui->txthora->installEventFilter(this);
    // Some room around the long captions of the three buttons.
    for (QPushButton *botao : {ui->cmdativar, ui->cmddesativar, ui->cmdcancelar})
        botao->setMinimumWidth(botao->sizeHint().width() + 2 * botao->fontMetrics().averageCharWidth());
    setFixedSize(sizeHint().expandedTo(QSize(6255 / 15, 5040 / 15)));

    connect(ui->cmdativar, &QPushButton::clicked, this, &frmdespertador::ativar);
    connect(ui->cmddesativar, &QPushButton::clicked, this, &frmdespertador::desativar);
    connect(ui->cmdcancelar, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tmralerta, &QTimer::timeout, this, &frmdespertador::verificar);
}

frmdespertador::~frmdespertador()
{
    delete ui;
}

bool frmdespertador::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == ui->txthora) {
        if (evento->type() == QEvent::KeyPress) {
            // Only typed characters are filtered; shortcuts such as pasting and the editing keys pass.
            const auto *tecla = static_cast<QKeyEvent *>(evento);
            const QString texto = tecla->text();
            const bool atalho = tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            // Returning true keeps a refused key from the box: with "12:30" and the caret at the
            // end, a further digit is dropped. Enter and the arrows give no printable text and
            // pass untested.
            if (!atalho && texto.size() == 1 && (texto[0].isPrint() || texto[0] == u'\b')
                && !Horario::aceita(ui->txthora->text(), ui->txthora->cursorPosition(), texto[0]))
                return true;
        } else if (evento->type() == QEvent::FocusOut) {
            // "25:70" is 1570 minutes and becomes "02:10", while "9:5" stays, because its first
            // two characters are not a number.
            const Qt::FocusReason motivo = static_cast<QFocusEvent *>(evento)->reason();
            // Leaving the box for another control, not for another window or a pop-up menu.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
                ui->txthora->setText(Horario::aoSair(ui->txthora->text()));
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void frmdespertador::closeEvent(QCloseEvent *evento)
{
    // The alarm ends with its window, even before the window is gone.
    m_tmralerta->stop();
    QWidget::closeEvent(evento);
}

void frmdespertador::ativar()
{
    // Each check leaves at the first missing field, before anything has changed, so the person
    // gets one warning at a time.
    const auto aviso = [this](const QString &texto) {
        Plataforma::atual().mensagem(this, texto, QStringLiteral("Aviso"), QMessageBox::Warning, QMessageBox::Ok);
    };
    // A date that does not convert counts as no date.
    if (!ui->cbodata->data().isValid())
        return aviso(QStringLiteral("A data deve ser definida!"));
    if (Textos::aparar(ui->txthora->text()).isEmpty())
        return aviso(QStringLiteral("A hora deve ser definida!"));
    if (Textos::aparar(ui->txttitulo->text()).isEmpty())
        return aviso(QStringLiteral("O titulo do alerta deve ser definido!"));
    if (Textos::aparar(ui->txtmensagem->toPlainText()).isEmpty())
        return aviso(QStringLiteral("A mensagem do alerta deve ser definida!"));

    ui->cmdativar->setEnabled(false);
    ui->cmddesativar->setEnabled(true);
    // Set anew at each arming. Armed at 14:30:20 for 14:30, the alarm rings at the first tick,
    // since seconds do not count.
    m_armado = Plataforma::atual().agora();
    m_tmralerta->start();
    travarCampos(true);
}

void frmdespertador::desativar()
{
    ui->cmdativar->setEnabled(true);
    ui->cmddesativar->setEnabled(false);
    m_tmralerta->stop();
    travarCampos(false);
}

void frmdespertador::travarCampos(bool travar)
{
    for (QWidget *campo : {static_cast<QWidget *>(ui->txttitulo), static_cast<QWidget *>(ui->txthora),
                           static_cast<QWidget *>(ui->txtmensagem), static_cast<QWidget *>(ui->cbodata)})
        campo->setEnabled(!travar);
}

void frmdespertador::verificar()
{
    if (!Horario::vencido(ui->cbodata->data(), ui->txthora->text(), m_armado, Plataforma::atual().agora()))
        return;
    // Stopped before the alert opens, so no further tick can open a second one. The alert's texts
    // come from this form's fields, so close comes last.
    m_tmralerta->stop();
    Plataforma::atual().bipe();
    frmalerta *alerta = mostrar<frmalerta>();
    alerta->preencher(ui->txttitulo->text(), ui->txtmensagem->toPlainText());
    close();
}
