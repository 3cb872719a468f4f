#include "frmcompromisso.h"
#include "ui_frmcompromisso.h"

#include "conexao.h"
#include "frmcadcompromisso.h"
#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "saidalista.h"
#include "textos.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// What this list's saves and prints say.
const TextosLista TextosSaida = {
    QStringLiteral("Salvar lista de contatos em txt"), QStringLiteral("Salvar lista de contatos em html"),
    QStringLiteral("LISTA DE COMPROMISSO"),            QStringLiteral("LISTA DE COMPROMISSO"),
    QStringLiteral("LISTA DE COMPROMISSO"),
};

} // namespace

frmcompromisso::frmcompromisso(QWidget *pai) : JanelaLista(pai), ui(new Ui::frmcompromisso)
{
    ui->setupUi(this);
    bordaFixa(this, true);
    setFixedSize(sizeHint().expandedTo(QSize(745, 507)));

    ligar(ui->lstcompromisso, ui->tbrbarra,
          {
              {ui->btnnovo, "novo"},         {ui->btneditar, "editar"}, {ui->btnremover, "remover"},
              {ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"},     {ui->btntxt, "txt"},
              {ui->btnfechar, "fechar"},
          },
          {
              {ui->mnuadicionar, "novo"},    {ui->mnueditar, "editar"}, {ui->mnuremover, "remover"},
              {ui->mnuimprimir, "imprimir"}, {ui->mnuhtml, "html"},     {ui->mnutxt, "txt"},
          });
    m_saida = std::make_unique<SaidaLista>(this, ui->lstcompromisso, ui->lbltopo, ui->barraprogresso);
    ui->lstcompromisso->definirColunas(colunasCompromisso());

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

void frmcompromisso::TXT()
{
    m_saida->TXT(TextosSaida);
}

void frmcompromisso::HTML()
{
    m_saida->HTML(TextosSaida);
}

void frmcompromisso::Imprimir()
{
    m_saida->Imprimir(TextosSaida);
}

void frmcompromisso::carregarConsulta(const QString &sql)
{
    ui->lstcompromisso->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    // Today is taken at each read, so that a list shown anew after midnight counts from the new day.
    carregarLista(sql, {}, [](const Leitura &consulta) {
        return leitorCompromisso(consulta, Plataforma::atual().agora().date());
    });
}

void frmcompromisso::Carregartudo()
{
    carregarConsulta(QStringLiteral("select * from compromisso order by data ASC, codigo"));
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
                     + QStringLiteral("' and '") + Textos::dataBanco(fim) + QStringLiteral("' order by data ASC, codigo"));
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
    const Banco::Acao acao;
    const int linha = ui->lstcompromisso->selecionada();
    if (linha < 0)
        return;
    const qint64 codigo = ui->lstcompromisso->chave(linha);
    QSqlQuery consulta(Conexao());
    consulta.prepare(QStringLiteral("select * from compromisso where codigo = ?"));
    consulta.addBindValue(codigo);
    const bool achou = consulta.exec() && consulta.next();
    // A read that failed tells nothing of the row: an editor opened on it would write over its fields.
    if (!achou && !Banco::conferirLeitura(consulta.lastError()))
        return;
    const QSqlRecord compromisso = achou ? consulta.record() : QSqlRecord();

    frmcadcompromisso *editor = mostrar<frmcadcompromisso>();
    editor->definirModo(QStringLiteral("Editar compromisso"), QStringLiteral("Editar compromisso"));
    editor->preencher(codigo, compromisso);
}

void frmcompromisso::excluir(int linha)
{
    Banco::gravar(QStringLiteral("delete from compromisso where codigo = ?"), {ui->lstcompromisso->chave(linha)}, nullptr);
}
