#include "frmenviar.h"
#include "ui_frmenviar.h"

#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QCloseEvent>
#include <QLocale>

namespace {

const QString Titulo = QStringLiteral("Enviar agenda para o servidor");
// Characters of the widest label: a longer path or database name shows its middle elided.
constexpr int LarguraDosNomes = 56;

QString quantos(qint64 numero, const char *um, const char *varios)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(numero) + u' '
           + QString::fromUtf8(numero == 1 ? um : varios);
}

QString mensagemDoFim(const Banco::Envio &envio)
{
    if (envio.cancelado)
        return QStringLiteral("Envio cancelado; o servidor ficou como estava.");
    if (!envio.erro.isEmpty())
        return QStringLiteral("Ocorreu o seguinte erro ao tentar enviar a agenda para o servidor: ") + envio.erro
               + (envio.incerto ? QString() : QStringLiteral(" O servidor ficou como estava."));
    return QStringLiteral("A agenda foi enviada para o servidor: %1, %2 e %3.")
        .arg(quantos(envio.contatos, "contato", "contatos"), quantos(envio.compromissos, "compromisso", "compromissos"),
             quantos(envio.grupos, "grupo", "grupos"));
}

} // namespace

frmenviar::frmenviar(QWidget *pai, const Banco::Arquivo &origem, const Banco::Servidor &destino)
    : QWidget(pai, Qt::Window), ui(new Ui::frmenviar)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    // The sending runs in this thread, answering the window between its batches of rows (progresso()),
    // because the file's opening shares the store's state of this thread (the files checked in this
    // run, the reads left open), which another thread must not touch. Modal, so that nothing else starts
    // on a database meanwhile.
    setWindowModality(Qt::ApplicationModal);

    const int largura = fontMetrics().averageCharWidth() * LarguraDosNomes;
    const QString servidor = QStringLiteral("banco de dados \"%1\" em %2:%3").arg(destino.banco, destino.endereco).arg(destino.porta);
    ui->lblorigem->setText(fontMetrics().elidedText(origem.caminho, Qt::ElideMiddle, largura));
    ui->lblorigem->setToolTip(Textos::dica(origem.caminho));
    ui->lbldestino->setText(fontMetrics().elidedText(servidor, Qt::ElideMiddle, largura));
    ui->lbldestino->setToolTip(Textos::dica(servidor));
    ui->lblorigem->setMinimumWidth(largura);
    setFixedSize(sizeHint());
    connect(ui->cmdcancelar, &QPushButton::clicked, this, &frmenviar::cancelar);
}

frmenviar::~frmenviar()
{
    delete ui;
}

void frmenviar::enviar(QWidget *pai, const Banco::Arquivo &origem, const Banco::Servidor &destino)
{
    frmenviar janela(pai, origem, destino);
    Janelas::centralizar(&janela);
    janela.show();
    // Shown before the connection is tried, which may wait for a server that does not answer.
    QCoreApplication::processEvents();
    janela.m_enviando = true;
    const Banco::Envio envio = Banco::enviarAgenda(origem, destino, [&janela](qint64 feitas, qint64 total) {
        return janela.progresso(feitas, total);
    });
    janela.m_enviando = false;
    janela.ui->cmdcancelar->setEnabled(false);
    const bool falhou = !envio.erro.isEmpty();
    janela.ui->lblsituacao->setText(envio.cancelado ? QStringLiteral("Envio cancelado.")
                                    : falhou        ? QStringLiteral("O envio falhou.")
                                                    : QStringLiteral("Agenda enviada."));
    Plataforma::atual().mensagem(&janela, mensagemDoFim(envio), falhou ? QStringLiteral("Erro") : Titulo,
                                 falhou ? QMessageBox::Critical : QMessageBox::Information);
}

bool frmenviar::progresso(qint64 feitas, qint64 total)
{
    if (m_cancelar)
        return false;
    ui->barraprogresso->setValue(total > 0 ? int(feitas * ui->barraprogresso->maximum() / total) : 0);
    const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    ui->lblsituacao->setText(feitas < total ? QStringLiteral("%1 de %2 linhas enviadas").arg(local.toString(feitas), local.toString(total))
                                            : QStringLiteral("Confirmando o envio…"));
    QCoreApplication::processEvents();
    return !m_cancelar;
}

void frmenviar::cancelar()
{
    m_cancelar = true;
    ui->cmdcancelar->setEnabled(false);
    ui->lblsituacao->setText(QStringLiteral("Cancelando…"));
}

void frmenviar::closeEvent(QCloseEvent *evento)
{
    // Closed while it runs, the sending is cancelled; the window goes once the server is left as it was.
    if (m_enviando) {
        cancelar();
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}
