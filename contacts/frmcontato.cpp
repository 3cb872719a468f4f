#include "frmcontato.h"
#include "ui_frmcontato.h"

#include "conexao.h"
#include "dadoscontato.h"
#include "frmcadcontato.h"
#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "saidalista.h"
#include "textos.h"

#include <QShortcut>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// What this list's saves and prints say.
const TextosLista TextosSaida = {
    QStringLiteral("Salvar lista de contatos em txt"), QStringLiteral("Salvar lista de contatos em html"),
    QStringLiteral("AGENDA DE CONTATO"),               QStringLiteral("AGENDA DE CONTATOS"),
    QStringLiteral("LISTA DE CONTATO"),
};

struct Filtro
{
    const char *item;
    const char *coluna;
};

// The search fields and the columns they search; the column names never come from the person.
const Filtro Filtros[] = {
    {"Nome do contato", "nome"}, {"Grupo do contato", "grupo"}, {"País", "pais"},
    {"Estado", "estado"},        {"Cidade", "cidade"},          {"Bairro", "bairro"},
    {"Data de nascimento", "nascimento"},
};

QString colunaDoFiltro(const QString &item)
{
    const QString procurado = item.toLower();
    for (const Filtro &f : Filtros)
        if (QString::fromUtf8(f.item).toLower() == procurado)
            return QString::fromLatin1(f.coluna);
    return {};
}

// A contact's site opens in the browser: web addresses only, never a local file or a program.
QUrl enderecoDoSite(const QString &site)
{
    const QString texto = Textos::aparar(site);
    if (texto.isEmpty())
        return {};
    const QUrl url(texto.contains(QLatin1String("://")) ? texto : QStringLiteral("http://") + texto,
                   QUrl::TolerantMode);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return {};
    return url;
}

// Every contact, or those `filtro` keeps, in the order of every contact list.
ConsultaLista consultaContatos(const QString &filtro = {}, const QVariantList &valores = {})
{
    return {QStringLiteral("agenda"), filtro, valores, QString::fromUtf8(OrdemDosContatos).split(QStringLiteral(", "))};
}

// The contact layout with its own kind column, as a list window reads each row.
LerLinha lerContato(const Leitura &consulta)
{
    return leitorContato(consulta);
}

} // namespace

frmcontato::frmcontato(QWidget *pai) : JanelaLista(pai), ui(new Ui::frmcontato)
{
    ui->setupUi(this);
    bordaFixa(this, true);

    ligar(ui->lstcontato, ui->tbrbarra,
          {
              {ui->btnnovo, "novo"},         {ui->btneditar, "editar"}, {ui->btnremover, "remover"},
              {ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"},     {ui->btntxt, "txt"},
              {ui->btnfechar, "fechar"},
          },
          {
              {ui->mnunovo, "novo"},         {ui->mnueditar, "editar"}, {ui->mnuremover, "remover"},
              {ui->mnuimprimir, "imprimir"}, {ui->mnuhtml, "html"},     {ui->mnutxt, "txt"},
          },
          {ui->mnuemail, ui->mnusite});
    connect(ui->mnuemail, &QAction::triggered, this, &frmcontato::enviarEmail);
    connect(ui->mnusite, &QAction::triggered, this, &frmcontato::acessarSite);

    m_saida = std::make_unique<SaidaLista>(this, ui->lstcontato, ui->lbltopo, ui->barraprogresso);
    ui->lstcontato->definirColunas(colunasContato());
    for (const Filtro &f : Filtros)
        ui->cbotipo->addItem(QString::fromUtf8(f.item));
    descartarTeclas(ui->cbotipo);

    m_busca.setSingleShot(true);
    m_busca.setInterval(0);
    connect(ui->txtbusca, &QLineEdit::textChanged, &m_busca, qOverload<>(&QTimer::start));
    // Ctrl+F puts the cursor in the search box; Esc there empties it, which lists every contact again.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        ui->txtbusca->setFocus(Qt::ShortcutFocusReason);
        ui->txtbusca->selectAll();
    });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), ui->txtbusca, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, ui->txtbusca, &QLineEdit::clear);
    connect(&m_busca, &QTimer::timeout, this, &frmcontato::buscaAlterada);
    connect(ui->cmdtudo, &QPushButton::clicked, this, &frmcontato::Carregartudo);

    setFixedSize(sizeHint().expandedTo(QSize(1000, 620)));
}

frmcontato::~frmcontato()
{
    delete ui;
}

void frmcontato::TXT()
{
    m_saida->TXT(TextosSaida);
}

void frmcontato::HTML()
{
    m_saida->HTML(TextosSaida);
}

void frmcontato::Imprimir()
{
    m_saida->Imprimir(TextosSaida);
}

void frmcontato::Carregartudo()
{
    ui->lstcontato->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    carregarLista(consultaContatos(), lerContato);
    ui->lbltopo->setText(QStringLiteral("Exibindo todos os contatos"));
}

void frmcontato::Carregarfiltro()
{
    const QString coluna = colunaDoFiltro(ui->cbotipo->currentText());
    ui->lstcontato->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    std::optional<ConsultaLista> consulta;
    if (!coluna.isEmpty())
        consulta = consultaContatos(coluna + QStringLiteral(" like ?"), {u'%' + Textos::aparar(ui->txtbusca->text()) + u'%'});
    carregarLista(consulta, lerContato);
    ui->lbltopo->setText(QStringLiteral("Filtrando dados por ") + ui->cbotipo->currentText()
                         + QStringLiteral(" - ") + ui->txtbusca->text());
}

void frmcontato::buscaAlterada()
{
    if (Textos::aparar(ui->txtbusca->text()).isEmpty())
        Carregartudo();
    else
        Carregarfiltro();
}

void frmcontato::adicionar()
{
    frmcadcontato *editor = mostrar<frmcadcontato>();
    editor->definirModo(QStringLiteral("Cadastrar novo contato"), QStringLiteral("Adicionar contato"));
    editor->CarregarGrupo();
}

void frmcontato::editar()
{
    const Banco::Acao acao;
    const int linha = ui->lstcontato->selecionada();
    if (linha < 0)
        return;
    const QString codigo = ui->lstcontato->texto(linha, 0);

    QSqlQuery consulta(Conexao());
    consulta.prepare(QStringLiteral("select * from agenda where \"código\" = ?"));
    consulta.addBindValue(codigo);
    QSqlRecord contato;
    const bool achou = consulta.exec() && consulta.next();
    // A read that failed tells nothing of the row: an editor opened on it would write over every field.
    if (!achou && !Banco::conferirLeitura(consulta.lastError()))
        return;
    if (achou) {
        contato = consulta.record();
    } else {
        // The row is gone: the editor still names this contact, so a save fails instead of
        // writing over whichever contact it showed before.
        QSqlField campo(QStringLiteral("código"), QMetaType(QMetaType::QString));
        campo.setValue(codigo);
        contato.append(campo);
    }

    frmcadcontato *editor = mostrar<frmcadcontato>();
    editor->definirModo(QStringLiteral("Editar contato"), QStringLiteral("Editar contato"));
    editor->preencher(contato);
    editor->CarregarGrupo();
    if (contato.contains(QStringLiteral("grupo")))
        editor->definirGrupo(contato.value(QStringLiteral("grupo")).toString());
    editor->update();
}

void frmcontato::excluir(int linha)
{
    Banco::gravar(QStringLiteral("delete from agenda where \"código\" = ?"), {ui->lstcontato->texto(linha, 0)}, nullptr);
}

void frmcontato::enviarEmail()
{
    const int linha = ui->lstcontato->selecionada();
    if (linha < 0)
        return;
    // The address alone, encoded: a stored "?", "&" or "#" adds no header, body or attachment.
    AbrirArquivo(QStringLiteral("mailto:")
                     + QString::fromLatin1(QUrl::toPercentEncoding(Textos::aparar(ui->lstcontato->texto(linha, 14)), "@")),
                 nullptr);
}

void frmcontato::acessarSite()
{
    const int linha = ui->lstcontato->selecionada();
    if (linha < 0)
        return;
    const QUrl url = enderecoDoSite(ui->lstcontato->texto(linha, 15));
    if (url.isValid())
        AbrirArquivo(url.toString(QUrl::FullyEncoded), this);
}
