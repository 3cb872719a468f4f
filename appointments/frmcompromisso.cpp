/*
 * Lists the appointments of the `compromisso` table and carries out the commands on them: filter,
 * add, edit, delete, print, save and exchange with iCalendar files. Loads go through
 * carregarConsulta(), which empties the list and hands a query and a row reader to
 * carregarLista(). Editing, deleting and the iCalendar export start from the row keys held by the
 * list widget, so they follow what is on screen. The editor window writes its own changes and
 * calls Carregartudo() afterwards, as a successful import does here.
 */
#include "frmcompromisso.h"
#include "ui_frmcompromisso.h"

#include "arquivos.h"
#include "conexao.h"
#include "frmcadcompromisso.h"
#include "importacaoical.h"
#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "saidalista.h"
#include "textos.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A calendar is read whole into memory; no calendar program writes one this large.
constexpr qint64 LimiteIcalendario = 1024LL * 1024 * 1024;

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

    // A toolbar button and a menu item given the same word stand for the same command, as btnnovo
    // and mnuadicionar do. The two iCalendar actions come without a word and are connected by hand
    // below.
    ligar(ui->lstcompromisso, ui->tbrbarra,
          {
              {ui->btnnovo, "novo"},         {ui->btneditar, "editar"}, {ui->btnremover, "remover"},
              {ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"},     {ui->btntxt, "txt"},
              {ui->btnfechar, "fechar"},
          },
          {
              {ui->mnuadicionar, "novo"},    {ui->mnueditar, "editar"}, {ui->mnuremover, "remover"},
              {ui->mnuimprimir, "imprimir"}, {ui->mnuhtml, "html"},     {ui->mnutxt, "txt"},
          },
          {ui->mnuexportarical, ui->mnuimportarical});
    // Takes widgets that setupUi() creates, so it cannot be built before that call.
    m_saida = std::make_unique<SaidaLista>(this, ui->lstcompromisso, ui->lbltopo, ui->barraprogresso);
    ui->lstcompromisso->definirColunas(colunasCompromisso());

    // The pickers' own fields are what a screen reader meets, not the labels' buddies.
    ui->cbodata1->campo()->setAccessibleName(QStringLiteral("Data inicial"));
    ui->cbodata2->campo()->setAccessibleName(QStringLiteral("Data final"));
    connect(ui->cmdfiltrar, &QPushButton::clicked, this, &frmcompromisso::Carregarfiltro);
    connect(ui->cmdtudo, &QPushButton::clicked, this, &frmcompromisso::Carregartudo);
    connect(ui->mnuexportarical, &QAction::triggered, this, &frmcompromisso::exportarIcal);
    connect(ui->mnuimportarical, &QAction::triggered, this, &frmcompromisso::importarIcal);
}

frmcompromisso::~frmcompromisso()
{
    // Frees just the struct of pointers; the widgets themselves are children of the window and are
    // destroyed with it.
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

// Exports the rows the list holds, so a date filter narrows the file too. Their keys go to
// lerCompromissos(), which fills the appointments that gravarIcalendario() writes.
void frmcompromisso::exportarIcal()
{
    const QString titulo = QStringLiteral("Exportar compromissos em iCalendar");
    QString caminho = Plataforma::atual().arquivoSalvar(this, titulo, QStringLiteral("iCalendar|*.ics"),
                                                        QStringLiteral("compromissos.ics"));
    if (caminho.isEmpty())
        return;
    // "agenda" becomes "agenda.ics", while "agenda.txt" already has a suffix and is kept as typed.
    if (QFileInfo(caminho).suffix().isEmpty())
        caminho += QStringLiteral(".ics");
    const Banco::Acao acao;
    QList<qint64> codigos;
    for (int i = 0; i < ui->lstcompromisso->contagem(); ++i)
        codigos << ui->lstcompromisso->chave(i);
    QList<Compromisso> compromissos;
    QString erro;
    // The || skips the writing when the reading fails, so no file is made from a partial set;
    // `erro` carries the reason of whichever call failed.
    if (!lerCompromissos(codigos, compromissos, erro) || !gravarIcalendario(caminho, compromissos, erro)) {
        Plataforma::atual().mensagem(this, QStringLiteral("Ocorreu o seguinte erro ao tentar exportar os compromissos: ") + erro,
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The path is filled in last, so a "%1" inside a file name is not taken for a placeholder.
    Plataforma::atual().mensagem(this, QStringLiteral("%1 compromissos exportados para %2.").arg(compromissos.size()).arg(caminho),
                                 titulo, QMessageBox::Information, QMessageBox::Ok);
}

void frmcompromisso::importarIcal()
{
    const QString titulo = QStringLiteral("Importar compromissos");
    const QString caminho = Plataforma::atual().arquivoAbrir(this, titulo, QStringLiteral("iCalendar|*.ics;*.ical;*.ifb"),
                                                             QString());
    if (caminho.isEmpty())
        return;
    const QString frase = QStringLiteral("Ocorreu o seguinte erro ao tentar importar os compromissos: ");
    // Only a regular file of a sane size: a pipe would keep the window waiting for good.
    QFile arquivo;
    const Arquivos::Abertura abertura = Arquivos::abrirComum(arquivo, caminho, LimiteIcalendario);
    // The read is capped at the limit as well, in case the file has grown since it was opened.
    const QByteArray texto = abertura == Arquivos::Abertura::Aberto ? arquivo.read(LimiteIcalendario) : QByteArray();
    // A failed read can return an empty array just as an empty file does; error() tells the two
    // apart.
    if (abertura != Arquivos::Abertura::Aberto || arquivo.error() != QFileDevice::NoError) {
        const QString motivo = abertura == Arquivos::Abertura::Grande ? QStringLiteral("o arquivo %1 tem mais de 1 GB.")
                                                                       : QStringLiteral("não foi possível ler o arquivo %1.");
        Plataforma::atual().mensagem(this, frase + motivo.arg(caminho), QStringLiteral("Erro"), QMessageBox::Critical,
                                     QMessageBox::Ok);
        return;
    }
    const Banco::Salvamento salvamento;
    ConectarBanco();
    // Today's date and the system time zone are passed in, so the import itself need not ask for
    // them here or there.
    const ResultadoIcalendario r =
        importarIcalendario(texto, Plataforma::atual().agora().date(), QTimeZone::systemTimeZone());
    // The order of the tests matters: a text that is no calendar is told first, then a calendar
    // whose import failed, and the summary with its counts is left for success.
    if (!r.valido)
        Plataforma::atual().mensagem(this, QStringLiteral("O arquivo escolhido não é um calendário iCalendar; nenhum compromisso"
                                                          " foi importado."),
                                     titulo, QMessageBox::Warning, QMessageBox::Ok);
    else if (!r.erro.isEmpty())
        Plataforma::atual().mensagem(this, frase + r.erro + QStringLiteral(" Nenhum compromisso foi importado."),
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
    else
        Plataforma::atual().mensagem(this, mensagemIcalendario(r), titulo, QMessageBox::Information, QMessageBox::Ok);
    // Updated rows count as well: 0 imported and 3 updated still reload the list. A file that
    // changed nothing leaves a filtered list as it stands.
    if (r.importados + r.atualizados > 0)
        Carregartudo();
}

// `filtro` is the condition of the query, with one ? for each entry of `valores`; both are empty
// when the whole table is wanted.
void frmcompromisso::carregarConsulta(const QString &filtro, const QVariantList &valores)
{
    // Emptied before the query, so rows of the previous load do not pass for the new result if the
    // read fails.
    ui->lstcompromisso->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    // Today is taken at each read, so that a list shown anew after midnight counts from the new day.
    const ConsultaLista consulta{QStringLiteral("compromisso"), filtro, valores, {QStringLiteral("data"), QStringLiteral("codigo")}};
    // The inner `consulta` is the running read and hides the outer one, which describes the query.
    carregarLista(consulta, [](const Leitura &consulta) {
        return leitorCompromisso(consulta, Plataforma::atual().agora().date());
    });
}

void frmcompromisso::Carregartudo()
{
    carregarConsulta({}, {});
    ui->lbltopo->setText(QStringLiteral("Exibindo todos os compromissos"));
}

// Shows the appointments between the two picked dates. When a date is missing, the list and its
// caption stay as they were.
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
    // BETWEEN includes both end dates. The stored dates are text with the year first, so text
    // order is calendar order: "2024/01/31" comes before "2024/02/01".
    carregarConsulta(QStringLiteral("data between ? and ?"), {Textos::dataBanco(inicio), Textos::dataBanco(fim)});
    // daysTo() counts the steps from one date to the other, so 01/03 to 31/03 gives 30, not 31. A
    // start after the end gives a negative number, and the query above then matches no row.
    ui->lbltopo->setText(QStringLiteral("Filtrando dados entre as datas de ") + Textos::dataTela(inicio)
                         + QStringLiteral(" e ") + Textos::dataTela(fim) + QStringLiteral(" - ")
                         + Textos::textoDias(inicio.daysTo(fim)));
}

void frmcompromisso::adicionar()
{
    frmcadcompromisso *editor = mostrar<frmcadcompromisso>();
    editor->definirModo(QStringLiteral("Cadastrar novo compromisso"), QStringLiteral("Adicionar compromisso"));
}

// Reads the row again by its key, so the editor starts from what the table holds now and not from
// the texts in the list.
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
    // A row that is gone, though the read went well, gives an empty record. The editor still opens
    // with the key, and saving then reports that the appointment was not found.
    const QSqlRecord compromisso = achou ? consulta.record() : QSqlRecord();

    frmcadcompromisso *editor = mostrar<frmcadcompromisso>();
    editor->definirModo(QStringLiteral("Editar compromisso"), QStringLiteral("Editar compromisso"));
    editor->preencher(codigo, compromisso);
}

// Deletes by the row's key in the table and leaves the list on screen as it is. `linha` is a
// position in the current load, so it must not be kept across a reload.
void frmcompromisso::excluir(int linha)
{
    Banco::gravar(QStringLiteral("delete from compromisso where codigo = ?"), {ui->lstcompromisso->chave(linha)}, nullptr);
}
