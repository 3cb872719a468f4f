#include "frmcompromisso.h"
#include "ui_frmcompromisso.h"

#include "banco.h"
#include "frmcadcompromisso.h"
#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "textos.h"

#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>

frmcompromisso::frmcompromisso(QWidget *pai) : QMainWindow(pai), ui(new Ui::frmcompromisso)
{
    ui->setupUi(this);
    bordaFixa(this, true);
    setFixedSize(745, 507);

    definirChaves({
        {ui->btnnovo, "novo"},         {ui->btneditar, "editar"}, {ui->btnremover, "remover"},
        {ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"},     {ui->btntxt, "txt"},
        {ui->btnfechar, "fechar"},
    });
    connect(ui->tbrbarra, &QToolBar::actionTriggered, this, &frmcompromisso::botaoClicado);

    auto *mnupopup = new QMenu(this);
    mnupopup->setObjectName(QStringLiteral("mnupopup"));
    mnupopup->addActions({ui->mnuadicionar, ui->mnueditar, ui->mnuremover});
    mnupopup->addSeparator();
    mnupopup->addActions({ui->mnuimprimir, ui->mnuhtml, ui->mnutxt});
    connect(ui->mnuadicionar, &QAction::triggered, this, &frmcompromisso::adicionar);
    connect(ui->mnueditar, &QAction::triggered, this, &frmcompromisso::editar);
    connect(ui->mnuremover, &QAction::triggered, this, &frmcompromisso::remover);

    ui->lstcompromisso->definirColunas(colunasCompromisso());
    connect(ui->lstcompromisso, &ListaTabela::duploClique, this, &frmcompromisso::editar);
    ui->lstcompromisso->definirMenu(mnupopup);

    // The pickers' own fields are what a screen reader meets, not the labels' buddies.
    ui->cbodata1->campo()->setAccessibleName(QStringLiteral("Data inicial"));
    ui->cbodata2->campo()->setAccessibleName(QStringLiteral("Data final"));
    connect(ui->cmdfiltrar, &QPushButton::clicked, this, &frmcompromisso::Carregarfiltro);
    connect(ui->cmdtudo, &QPushButton::clicked, this, &frmcompromisso::Carregartudo);
}

frmcompromisso::~frmcompromisso()
{
    delete ui;
}

void frmcompromisso::botaoClicado(QAction *botao)
{
    despachar(botao, {
                         {"novo", [this] { adicionar(); }},
                         {"editar", [this] { editar(); }},
                         {"remover", [this] { remover(); }},
                         {"fechar", [this] { close(); }},
                     });
}

void frmcompromisso::carregarConsulta(const QString &sql)
{
    ui->lstcompromisso->limpar();
    ConectarBanco();
    Leitura consulta(Conexao(), sql);
    if (consulta.valida())
        ui->lstcompromisso->definirLinhas(linhasCompromisso(consulta, Plataforma::atual().agora().date()));
}

void frmcompromisso::Carregartudo()
{
    carregarConsulta(QStringLiteral("select * from compromisso order by data ASC"));
    ui->lbltopo->setText(QStringLiteral("Exibindo todos os compromissos"));
}

void frmcompromisso::Carregarfiltro()
{
    const QDate inicio = ui->cbodata1->data();
    const QDate fim = ui->cbodata2->data();
    // A date that cannot be read is as good as none: the query is only ever built from real dates.
    if (!inicio.isValid() || !fim.isValid()) {
        Plataforma::atual().mensagem(this, QStringLiteral("As datas devem ser preenchidas!"), QStringLiteral("Erro"),
                                     QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    carregarConsulta(QStringLiteral("select * from compromisso where data between '") + Textos::dataBanco(inicio)
                     + QStringLiteral("' and '") + Textos::dataBanco(fim) + QStringLiteral("' order by data ASC"));
    ui->lbltopo->setText(QStringLiteral("Filtrando dados entre as datas de ") + Textos::dataTela(inicio)
                         + QStringLiteral(" e ") + Textos::dataTela(fim) + QStringLiteral(" - ")
                         + Textos::textoDias(inicio.daysTo(fim)));
}

void frmcompromisso::adicionar()
{
    frmcadcompromisso *editor = mostrar<frmcadcompromisso>();
    editor->definirModo(QStringLiteral("Cadastrar novo compromisso"), QStringLiteral("Adicionar compromisso"));
}

void frmcompromisso::editar()
{
    const int linha = ui->lstcompromisso->selecionada();
    if (linha < 0)
        return;
    const qint64 codigo = ui->lstcompromisso->chave(linha);
    QSqlQuery consulta(Conexao());
    consulta.prepare(QStringLiteral("select * from compromisso where codigo = ?"));
    consulta.addBindValue(codigo);
    const QSqlRecord compromisso = consulta.exec() && consulta.next() ? consulta.record() : QSqlRecord();

    frmcadcompromisso *editor = mostrar<frmcadcompromisso>();
    editor->definirModo(QStringLiteral("Editar compromisso"), QStringLiteral("Editar compromisso"));
    editor->preencher(codigo, compromisso);
}

void frmcompromisso::remover()
{
    const int linha = ui->lstcompromisso->selecionada();
    if (linha < 0)
        return;
    const qint64 codigo = ui->lstcompromisso->chave(linha);
    if (Plataforma::atual().mensagem(this,
                                     QStringLiteral("Tem certeza que deseja remover o item selecionado do banco de dados?"),
                                     QStringLiteral("Remover"), QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // A delete that fails leaves the row, and the reload below shows it still there.
    Banco::gravar(QStringLiteral("delete from compromisso where codigo = ?"), {codigo}, nullptr);
    Carregartudo();
}
