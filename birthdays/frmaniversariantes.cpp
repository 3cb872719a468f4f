/*
 * Lists the contacts born in a chosen month and exports their birthdays as yearly calendar events.
 * The month picked in the combo box becomes a query over the contacts, and a reader built from
 * that query's columns fills the list row by row. The text, HTML and print outputs go through one
 * shared helper, while the iCalendar export reads the loaded rows back instead of querying again.
 * The column order therefore binds three places: the column table, the row reader and the export.
 */
#include "frmaniversariantes.h"
#include "ui_frmaniversariantes.h"

#include "conexao.h"
#include "icalendario.h"
#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "saidalista.h"
#include "textos.h"

#include <QFileInfo>

#include <array>

namespace {

const TextosLista TextosSaida = {
    QStringLiteral("Salvar lista de aniversariantes em txt"), QStringLiteral("Salvar lista de aniversariantes em html"),
    QStringLiteral("LISTA DE ANIVERSARIANTES"), QStringLiteral("LISTA DE ANIVERSARIANTES"),
    QStringLiteral("LISTA DE ANIVERSARIANTES"),
};

// The position is the month number less one: both the query and the opening selection rely on it,
// so the order must stay that of the calendar.
const QStringList Meses = {
    QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"),    QStringLiteral("Abril"),
    QStringLiteral("Maio"),    QStringLiteral("Junho"),     QStringLiteral("Julho"),    QStringLiteral("Agosto"),
    QStringLiteral("Setembro"), QStringLiteral("Outubro"),  QStringLiteral("Novembro"), QStringLiteral("Dezembro"),
};

} // namespace

QList<Coluna> colunasAniversariantes()
{
    return {
        {QStringLiteral("Nascimento"), 90, 0},      {QStringLiteral("Nome do contato"), 220, 0},
        {QStringLiteral("Grupo do contato"), 130, 0}, {QStringLiteral("Tipo de contato"), 110, 0},
        {QStringLiteral("Telefone"), 100, 0},       {QStringLiteral("Celular/Nextel"), 100, 0},
        {QStringLiteral("E-mail"), 180, 0},         {QStringLiteral("Site"), 160, 0},
    };
}

ConsultaLista consultaAniversariantes(int mes)
{
    // The month is padded to two digits to match the stored text: 3 gives "%/03/%", which finds
    // "15/03/1980", where an unpadded "%/3/%" would not.
    return {QStringLiteral("agenda"), QStringLiteral("nascimento like ?"),
            {QStringLiteral("%/%1/%").arg(mes, 2, 10, QChar(u'0'))}, {QStringLiteral("\"código\"")}};
}

LerLinha leitorAniversariantes(const Leitura &consulta)
{
    // In the order of colunasAniversariantes, since cell i lands in column i.
    static const std::array<QStringView, 8> campos = {u"nascimento", u"nome", u"grupo", u"tipo",
                                                      u"tel2",       u"cel",  u"email", u"site"};
    std::array<int, 8> indices;
    for (size_t i = 0; i < campos.size(); ++i)
        indices[i] = consulta.coluna(campos[i]);

    // Column positions are looked up once per query and captured by value, so the reader stays
    // usable after this function returns.
    return [indices, codigo = consulta.coluna(u"código")](const Leitura &consulta, LinhasLista &linhas) {
        linhas.novaLinha(consulta.inteiro(codigo));
        celulaData(linhas, consulta.texto(indices[0]));
        // Starts at 1 because the birth date, field 0, has already gone in through celulaData.
        for (size_t i = 1; i < campos.size(); ++i) {
            const QUtf8StringView valor = consulta.texto(indices[i]);
            // Field 3 is the type: whatever is not "f" or "F", an empty value included, shows as
            // PessoaJuridica.
            if (i == 3)
                linhas.celula(valor == u8"f" || valor == u8"F" ? PessoaFisica : PessoaJuridica);
            else
                linhas.celula(valor);
        }
    };
}

Compromisso compromissoAniversario(qint64 codigo, const QString &nome, const QDate &nascimento)
{
    Compromisso c;
    // A birth on 29/02/1896 becomes 29/02/1904, still a real date, while one in 1985 keeps its
    // year.
    const int ano = nascimento.year() < 1900 ? AnoAniversarioSemAno : nascimento.year();
    c.data = Textos::dataBanco(QDate(ano, nascimento.month(), nascimento.day()));
    c.titulo = QStringLiteral("Aniversário de ") + Textos::T(nome);
    // Built from the key alone, so renaming the contact leaves the UID unchanged.
    c.uid = QStringLiteral("aniversario-%1@lumaro").arg(codigo);
    c.anual = true;
    return c;
}

frmaniversariantes::frmaniversariantes(QWidget *pai) : JanelaLista(pai), ui(new Ui::frmaniversariantes)
{
    ui->setupUi(this);
    bordaFixa(this, true);
    ui->cbomes1->addItems(Meses);
    descartarTeclas(ui->cbomes1);
    ui->lstcontato->definirColunas(colunasAniversariantes());
    ligar(ui->lstcontato, ui->tbrbarra,
          {{ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"}, {ui->btntxt, "txt"}, {ui->btnfechar, "fechar"}});
    // Made after setupUi, because the widgets handed over do not exist before it.
    m_saida = std::make_unique<SaidaLista>(this, ui->lstcontato, ui->lbltopo, ui->barraprogresso);
    connect(ui->cmdfiltrar, &QPushButton::clicked, this, &frmaniversariantes::Carregarfiltro);
    connect(ui->btnexportarical, &QAction::triggered, this, &frmaniversariantes::exportarIcal);
    // At least 760 by 490 pixels, more if the layout needs it.
    setFixedSize(minimumSizeHint().expandedTo(QSize(11400 / 15, 7350 / 15)));
}

frmaniversariantes::~frmaniversariantes()
{
    delete ui;
}

void frmaniversariantes::abrir()
{
    frmaniversariantes *janela = mostrar<frmaniversariantes>();
    // Set before loading, since Carregarfiltro takes the month from the combo box; March, month 3,
    // is index 2.
    janela->ui->cbomes1->setCurrentIndex(Plataforma::atual().agora().date().month() - 1);
    janela->Carregarfiltro();
}

void frmaniversariantes::Carregarfiltro()
{
    ui->lstcontato->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    // Only a month picked from the list is ever put in the query.
    const int mes = ui->cbomes1->currentIndex() + 1;
    // With nothing selected the index is -1 and mes is 0, so no query is passed.
    carregarLista(mes >= 1 && mes <= 12 ? std::optional(consultaAniversariantes(mes)) : std::nullopt, leitorAniversariantes);
    ui->lbltopo->setText(QStringLiteral("Aniversariantes do mês de ") + ui->cbomes1->currentText());
}

void frmaniversariantes::TXT()
{
    m_saida->TXT(TextosSaida);
}

void frmaniversariantes::HTML()
{
    m_saida->HTML(TextosSaida);
}

void frmaniversariantes::Imprimir()
{
    m_saida->ImprimirDireto(TextosSaida);
}

void frmaniversariantes::exportarIcal()
{
    const QString titulo = QStringLiteral("Exportar aniversários em iCalendar");
    QString caminho = Plataforma::atual().arquivoSalvar(this, titulo, QStringLiteral("iCalendar|*.ics"),
                                                        QStringLiteral("aniversarios.ics"));
    // An empty path means no file was chosen, and nothing is written.
    if (caminho.isEmpty())
        return;
    // Only a name without an extension is completed: "lista" becomes "lista.ics", "lista.txt"
    // stays.
    if (QFileInfo(caminho).suffix().isEmpty())
        caminho += QStringLiteral(".ics");
    QList<Compromisso> aniversarios;
    // Works on the rows as last loaded, even if another month has since been picked; rows whose
    // date cannot be read are left out.
    for (int i = 0; i < ui->lstcontato->contagem(); ++i)
        if (const QDate nascimento = Textos::lerDataTela(ui->lstcontato->texto(i, 0)); nascimento.isValid())
            aniversarios << compromissoAniversario(ui->lstcontato->chave(i), ui->lstcontato->texto(i, 1), nascimento);
    if (QString erro; !gravarIcalendario(caminho, aniversarios, erro)) {
        Plataforma::atual().mensagem(this, QStringLiteral("Ocorreu o seguinte erro ao tentar exportar os aniversários: ") + erro,
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // Counts the events exported, not the rows listed. The path is inserted last, so a percent
    // sign in it is not taken for a placeholder.
    Plataforma::atual().mensagem(this, QStringLiteral("%1 aniversários exportados para %2.").arg(aniversarios.size()).arg(caminho),
                                 titulo, QMessageBox::Information, QMessageBox::Ok);
}
