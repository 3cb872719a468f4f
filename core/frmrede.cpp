#include "frmrede.h"
#include "ui_frmrede.h"

#include "banco.h"
#include "configuracoes.h"
#include "janelas.h"
#include "plataforma.h"
#include "servidorconfigurado.h"
#include "textos.h"

#include <QGuiApplication>
#include <QSqlDatabase>

namespace {
const QString NomeTeste = QStringLiteral("lumaro-teste-rede");

// libpq's sslmode values, from the weakest, with what each means to the person.
struct ModoTls
{
    const char *modo;
    const char *descricao;
};
const ModoTls ModosTls[] = {
    {"disable", "disable: sem criptografia"},
    {"allow", "allow: criptografia se o servidor exigir"},
    {"prefer", "prefer: criptografia se o servidor oferecer"},
    {"require", "require: sempre criptografia"},
    {"verify-ca", "verify-ca: criptografia e autoridade conferida"},
    {"verify-full", "verify-full: criptografia, autoridade e nome conferidos"},
};

// Whether the two name the same role on the same database of the same server.
bool mesmaConta(const Banco::Servidor &a, const Banco::Servidor &b)
{
    return a.endereco == b.endereco && a.porta == b.porta && a.banco == b.banco && a.usuario == b.usuario;
}
} // namespace

frmrede::frmrede(QWidget *pai) : QWidget(pai), ui(new Ui::frmrede)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    for (const ModoTls &modo : ModosTls)
        ui->cmbtls->addItem(QString::fromUtf8(modo.descricao), QString::fromLatin1(modo.modo));

    const bool servidor = ServidorConfigurado::escolhido();
    ui->chkservidor->setChecked(servidor);
    ui->servidor->setEnabled(servidor);
    m_guardado = ServidorConfigurado::ler();
    mostrarServidor(m_guardado);

    bool numero = false;
    const double valor = Configuracoes::ler(Configuracoes::EmRede, QStringLiteral("0")).trimmed().toDouble(&numero);
    // The server and the shared file are never both chosen: the server wins.
    const bool emRede = numero && valor == 1 && !servidor;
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

    connect(ui->chkservidor, &QCheckBox::clicked, this, &frmrede::servidorMarcado);
    connect(ui->txtservidor, &QLineEdit::textEdited, this,
            [](const QString &texto) { Configuracoes::gravar(Configuracoes::ServidorEndereco, texto); });
    connect(ui->spnporta, &QSpinBox::valueChanged, this,
            [](int porta) { Configuracoes::gravar(Configuracoes::ServidorPorta, QString::number(porta)); });
    connect(ui->txtbanco, &QLineEdit::textEdited, this,
            [](const QString &texto) { Configuracoes::gravar(Configuracoes::ServidorBanco, texto); });
    connect(ui->txtusuario, &QLineEdit::textEdited, this,
            [](const QString &texto) { Configuracoes::gravar(Configuracoes::ServidorUsuario, texto); });
    connect(ui->cmbtls, &QComboBox::currentIndexChanged, this, [this] {
        Configuracoes::gravar(Configuracoes::ServidorTls, ui->cmbtls->currentData().toString());
        mostrarCa();
    });
    connect(ui->txtca, &QLineEdit::textEdited, this,
            [](const QString &texto) { Configuracoes::gravar(Configuracoes::ServidorCa, texto); });
    connect(ui->cmdca, &QPushButton::clicked, this, &frmrede::escolherCa);
    // The password is kept when the person is done with it, or with the role and server it belongs to,
    // not at each key.
    for (QLineEdit *campo : {ui->txtservidor, ui->txtbanco, ui->txtusuario, ui->txtsenha})
        connect(campo, &QLineEdit::editingFinished, this, &frmrede::guardarSenha);
    connect(ui->spnporta, &QSpinBox::editingFinished, this, &frmrede::guardarSenha);
    connect(ui->cmdtestaservidor, &QPushButton::clicked, this, &frmrede::testarServidor);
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

void frmrede::closeEvent(QCloseEvent *evento)
{
    guardarSenha();
    QWidget::closeEvent(evento);
}

void frmrede::marcado(bool emRede)
{
    if (emRede && ui->chkservidor->isChecked()) {
        ui->chkservidor->setChecked(false);
        servidorMarcado(false);
    }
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

void frmrede::avisarSucesso()
{
    Plataforma::atual().mensagem(this, QStringLiteral("Teste relizado com sucesso!"),
                                 QStringLiteral("Teste de banco de dados"), QMessageBox::Information, QMessageBox::Ok);
}

void frmrede::testar()
{
    if (conectarParaTeste(ui->txtbd->text()).isEmpty())
        avisarSucesso();
    else
        Plataforma::atual().mensagem(this, QStringLiteral("Não foi possível conectar-se ao banco de dados da rede!"),
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
}

void frmrede::mostrarServidor(const Banco::Servidor &servidor)
{
    ui->txtservidor->setText(servidor.endereco);
    ui->spnporta->setValue(servidor.porta);
    ui->txtbanco->setText(servidor.banco);
    ui->txtusuario->setText(servidor.usuario);
    ui->txtsenha->setText(servidor.senha);
    int modo = ui->cmbtls->findData(servidor.modoTls);
    if (modo < 0)
        modo = ui->cmbtls->findData(Banco::Servidor().modoTls);
    ui->cmbtls->setCurrentIndex(modo);
    ui->txtca->setText(servidor.arquivoCa);
    mostrarCa();
}

void frmrede::servidorMarcado(bool servidor)
{
    if (servidor && ui->chkrede->isChecked()) {
        ui->chkrede->setChecked(false);
        marcado(false);
    }
    ServidorConfigurado::escolher(servidor);
    ui->servidor->setEnabled(servidor);
}

Banco::Servidor frmrede::servidorDaJanela() const
{
    Banco::Servidor servidor;
    servidor.endereco = ui->txtservidor->text();
    servidor.porta = ui->spnporta->value();
    servidor.banco = ui->txtbanco->text();
    servidor.usuario = ui->txtusuario->text();
    servidor.senha = ui->txtsenha->text();
    servidor.modoTls = ui->cmbtls->currentData().toString();
    servidor.arquivoCa = ui->txtca->text();
    return servidor;
}

void frmrede::mostrarCa()
{
    const QString modo = ui->cmbtls->currentData().toString();
    // Only these two modes read the authority's certificate.
    const bool comCa = modo == QLatin1String("verify-ca") || modo == QLatin1String("verify-full");
    ui->txtca->setEnabled(comCa);
    ui->cmdca->setEnabled(comCa);
}

void frmrede::escolherCa()
{
    const QString arquivo = Plataforma::atual().arquivoAbrir(
        this, QStringLiteral("Certificado da autoridade certificadora"),
        QStringLiteral("Certificados|*.crt;*.pem|Todos os arquivos|*"), ui->txtca->text());
    if (arquivo.isEmpty())
        return;
    ui->txtca->setText(arquivo);
    Configuracoes::gravar(Configuracoes::ServidorCa, arquivo);
}

void frmrede::guardarSenha()
{
    const Banco::Servidor servidor = servidorDaJanela();
    // A role or server changed without a password typed keeps whatever it had: only a password the
    // person cleared is removed.
    const bool mudou = mesmaConta(servidor, m_guardado) ? servidor.senha != m_guardado.senha
                                                        : !servidor.senha.isEmpty();
    m_guardado = servidor;
    if (!mudou)
        return;
    const QString falha = ServidorConfigurado::gravarSenha(servidor, this);
    if (!falha.isEmpty())
        Plataforma::atual().mensagem(this, falha, QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
}

void frmrede::testarServidor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString falha = Banco::testarServidor(servidorDaJanela());
    QGuiApplication::restoreOverrideCursor();
    if (falha.isEmpty())
        avisarSucesso();
    else
        Plataforma::atual().mensagem(
            this, QStringLiteral("Não foi possível conectar-se ao servidor de banco de dados: ") + falha,
            QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
}
