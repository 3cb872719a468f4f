#include "frmrede.h"
#include "ui_frmrede.h"

#include "banco.h"
#include "configuracoes.h"
#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QSqlDatabase>

namespace {
const QString NomeTeste = QStringLiteral("lumaro-teste-rede");
}

frmrede::frmrede(QWidget *pai) : QWidget(pai), ui(new Ui::frmrede)
{
    ui->setupUi(this);
    bordaFixa(this, false);

    bool numero = false;
    const double valor = Configuracoes::ler(Configuracoes::EmRede, QStringLiteral("0")).trimmed().toDouble(&numero);
    const bool emRede = numero && valor == 1;
    // Ticked without the click's writing: txtbd is still empty here, and the stored path must stay.
    ui->chkrede->setChecked(emRede);
    if (emRede) {
        ui->txtbd->setEnabled(true);
        ui->cmdlocal->setEnabled(true);
    } else {
        marcado(false);
    }
    const QString redeLocal = Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede);
    mostrarCaminho(redeLocal != Configuracoes::SemRede ? redeLocal : Banco::caminhoLocal());

    setFixedSize(sizeHint().expandedTo(QSize(6855 / 15, 1890 / 15)));
    connect(ui->chkrede, &QCheckBox::clicked, this, &frmrede::marcado);
    connect(ui->cmdlocal, &QPushButton::clicked, this, &frmrede::escolherArquivo);
    connect(ui->cmdtestabd, &QPushButton::clicked, this, &frmrede::testar);
}

frmrede::~frmrede()
{
    delete ui;
}

void frmrede::mostrarCaminho(const QString &caminho)
{
    ui->txtbd->setText(caminho);
    // A long path shows its start in the box and the whole of it in the tooltip.
    ui->txtbd->setCursorPosition(0);
    ui->txtbd->setToolTip(Textos::dica(caminho));
}

void frmrede::marcado(bool emRede)
{
    if (emRede) {
        Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
        Configuracoes::gravar(Configuracoes::RedeLocal, ui->txtbd->text());
        // A load opens a configured path only when the file exists: create the local one now, as the
        // first load would have done while the setting still said "SemRede".
        if (ui->txtbd->text() == Banco::caminhoLocal())
            conectarParaTeste(Banco::caminhoLocal());
    } else {
        Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("0"));
        Configuracoes::gravar(Configuracoes::RedeLocal, Configuracoes::SemRede);
        mostrarCaminho(Banco::caminhoLocal());
    }
    ui->txtbd->setEnabled(emRede);
    ui->cmdlocal->setEnabled(emRede);
}

void frmrede::escolherArquivo()
{
    const QString arquivo = Plataforma::atual().arquivoAbrir(
        this, QStringLiteral("Abrir Banco de dados em rede"),
        QStringLiteral("Arquivos de Banco de dados do software|*.mdb"), ui->txtbd->text());
    if (arquivo.isEmpty())
        return;
    mostrarCaminho(arquivo);
    Configuracoes::gravar(Configuracoes::RedeLocal, arquivo);
}

QString frmrede::conectarParaTeste(const QString &caminho)
{
    // A connection of its own, never the shared one, opened as a load opens the file (only the local
    // one is created when missing), then let go so that the file is not left locked.
    const QString erro = Banco::abrir(NomeTeste, caminho,
                                      Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao),
                                      caminho == Banco::caminhoLocal());
    QSqlDatabase::removeDatabase(NomeTeste);
    return erro;
}

void frmrede::testar()
{
    if (conectarParaTeste(ui->txtbd->text()).isEmpty())
        Plataforma::atual().mensagem(this, QStringLiteral("Teste relizado com sucesso!"),
                                     QStringLiteral("Teste de banco de dados"), QMessageBox::Information,
                                     QMessageBox::Ok);
    else
        Plataforma::atual().mensagem(this, QStringLiteral("Não foi possível conectar-se ao banco de dados da rede!"),
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
}
