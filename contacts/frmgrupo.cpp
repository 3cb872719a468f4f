#include "frmgrupo.h"
#include "ui_frmgrupo.h"

#include "conexao.h"
#include "frmcadcontato.h"
#include "janelas.h"
#include "plataforma.h"
#include "sqlitefuncoes.h"
#include "textos.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The listed group's row: the one of that exact name, else the one another user renamed only in letter
// case. A case-duplicate that another tool wrote has no key, and is matched only by its own name.
const char *const LinhaDoGrupo = "SELECT \"código\" FROM grupo WHERE nome = ? OR chave = ? ORDER BY nome = ? DESC LIMIT 1";

} // namespace

frmgrupo::frmgrupo(QWidget *pai) : QWidget(pai), ui(new Ui::frmgrupo)
{
    ui->setupUi(this);
    bordaFixa(this, true);
    ui->lstgrupo->definirColunas({{QStringLiteral("Nome do grupo de contato"), 330, 0}});
    ui->lstgrupo->header()->setStretchLastSection(true);

    connect(ui->cmdcad, &QPushButton::clicked, this, &frmgrupo::cadastrar);
    connect(ui->txtnome, &QLineEdit::returnPressed, this, &frmgrupo::cadastrar);
    connect(ui->cmdeditar, &QPushButton::clicked, this, &frmgrupo::editar);
    connect(ui->cmdremover, &QPushButton::clicked, this, &frmgrupo::remover);

    const Banco::Acao acao;
    ConectarBanco();
    CarregarGrupo();
}

frmgrupo::~frmgrupo()
{
    delete ui;
}

void frmgrupo::CarregarGrupo()
{
    const Banco::Acao acao;
    QSqlQuery consulta(Conexao());
    consulta.setForwardOnly(true);
    LinhasLista grupos(1);
    // In the order they were made, which a server does not keep unless asked.
    if (consulta.exec(QStringLiteral("Select * from grupo order by \"código\""))) {
        const int nome = consulta.record().indexOf(QStringLiteral("nome"));
        while (consulta.next())
            grupos.adicionar({consulta.value(nome).toString()});
    }
    // Part of the groups is not shown as if it were all of them.
    if (!Banco::conferirLeitura(consulta.lastError()))
        grupos = LinhasLista(1);
    ui->lstgrupo->definirLinhas(std::move(grupos));

    frmcadcontato *editor = aberta<frmcadcontato>();
    if (editor && editor->isVisible())
        editor->CarregarGrupo();
}

void frmgrupo::cadastrar()
{
    const QString nome = Textos::T(ui->txtnome->text());
    if (nome.isEmpty()) {
        Plataforma::atual().mensagem(this, QStringLiteral("O nome do grupo de contato não pode estar vazio!"),
                                     QStringLiteral("Erro"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // The unique index over the folded name refuses a name that differs only in case, also between
    // two users: the write fills that key before it commits.
    if (!Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {nome}, nullptr)) {
        Plataforma::atual().mensagem(
            this, QStringLiteral("Já existe um grupo de contato com o nome cadastrado, por favor selecione outro nome!"),
            QStringLiteral("Erro"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    CarregarGrupo();
    ui->txtnome->clear();
}

void frmgrupo::editar()
{
    const int linha = ui->lstgrupo->selecionada();
    if (linha < 0)
        return;
    const QString antigo = ui->lstgrupo->texto(linha, 0);
    const QString novo = Textos::T(Plataforma::atual().entrada(
        this, QStringLiteral("Digite o novo nome para este grupo de contato"),
        QStringLiteral("Editar grupo de contato"), antigo));
    if (novo.isEmpty())
        return;
    int linhas = 0;
    // No row renamed (another user removed the group) is a failure too.
    if (!Banco::gravar(
            QStringLiteral("UPDATE grupo SET nome = ? WHERE \"código\" = (%1)").arg(QString::fromUtf8(LinhaDoGrupo)),
            {novo, antigo, Banco::chaveGrupo(antigo), antigo}, nullptr, &linhas)
        || linhas == 0) {
        Plataforma::atual().mensagem(
            this, QStringLiteral("Já existe um grupo de contato com o nome cadastrado, por favor digite outro nome!"),
            QStringLiteral("Erro"), QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    CarregarGrupo();
}

void frmgrupo::remover()
{
    const int linha = ui->lstgrupo->selecionada();
    if (linha < 0)
        return;
    const QString nome = ui->lstgrupo->texto(linha, 0);
    const auto resposta = Plataforma::atual().mensagem(
        this, QStringLiteral("Tem certeza que deseja remover o grupo de contato ") + nome
                  + QStringLiteral(" do banco de dados?"),
        QStringLiteral("Remover"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (resposta != QMessageBox::Yes)
        return;
    Banco::gravar(QStringLiteral("DELETE FROM grupo WHERE \"código\" = (%1)").arg(QString::fromUtf8(LinhaDoGrupo)),
                  {nome, Banco::chaveGrupo(nome), nome}, nullptr);
    CarregarGrupo();
}
