/*
 * Saves a list as a text or HTML file and prints it, through a previewed report or as plain lines
 * on the default printer. Both saves go through salvar, which finishes the load, asks for a name,
 * runs the writer it was given inside gravarArquivo and then offers to open the file. The writers
 * put the heading and closing lines around the table that m_exportador writes. Failures come back
 * as a text or a false and are shown in a message box.
 */
#include "saidalista.h"

#include "configuracoes.h"
#include "cp1252.h"
#include "impressaodireta.h"
#include "janelas.h"
#include "listatabela.h"
#include "plataforma.h"
#include "rlt_listview.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QUrl>

namespace {

using Cp1252::Falta;

// falta chooses how a character outside the encoding is written, and the text and HTML saves each
// pass their own choice. Line ends are added as bytes, the same on every system.
void linha(QIODevice &arquivo, QStringView texto, Falta falta)
{
    QByteArray bytes = Cp1252::codificar(texto, falta);
    bytes.append("\r\n", 2);
    arquivo.write(bytes);
}

QString gerado()
{
    return QStringLiteral("Gerado ") + agoraPorExtenso();
}

// What a text file and a direct print close with.
QStringList rodape()
{
    return {gerado(), QString(), QStringLiteral("Lumaro"), QString(), TextoCopyright, Configuracoes::enderecoSite()};
}

void tamanhoDaFonte(ListaTabela &lista, int pontos)
{
    QFont fonte = lista.font();
    fonte.setPointSize(pontos);
    lista.setFont(fonte);
}

// The hourglass while the table is written.
class Ampulheta
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on every way out of the block, and a copy would restore twice.
    Ampulheta() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QGuiApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY(Ampulheta)
};

// A save file that remembers a short or failed write: Qt reports neither at commit, where a short
// write or a failed final flush would still replace the old file with a cut-off one.
class ArquivoVerificado : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;
    bool falhou() const { return m_falhou; }

protected:
    qint64 writeData(const char *dados, qint64 tamanho) override
    {
        // After one failure every later write is refused, so nothing lands in the file behind a
        // gap.
        if (m_falhou)
            return -1;
        const qint64 escritos = QSaveFile::writeData(dados, tamanho);
        if (escritos != tamanho || error() != QFileDevice::NoError)
            m_falhou = true;
        return escritos;
    }

private:
    bool m_falhou = false;
};

// The device's reason, or ours where the system gave none.
QString motivo(const QIODevice &arquivo)
{
    const QString dito = arquivo.errorString();
    // A QBuffer just made has no error, so its text is the one Qt gives when no reason was
    // recorded; a match means there is nothing useful to show.
    if (dito.isEmpty() || dito == QBuffer().errorString())
        return QStringLiteral("o disco está cheio ou o arquivo não pôde ser gravado por inteiro.");
    return dito;
}

} // namespace

// Returns an empty text on success and the reason otherwise. QSaveFile writes to a temporary file,
// and nome is replaced only by the commit at the end.
QString gravarArquivo(const QString &nome, const std::function<void(QIODevice &)> &escrever)
{
    ArquivoVerificado arquivo(nome);
    if (!arquivo.open(QIODevice::WriteOnly))
        return arquivo.errorString();
    escrever(arquivo);
    // flush pushes out what is still buffered, so a full disk shows up here, while the save can
    // still be dropped. The reason is read before cancelWriting, which sets an error of its own.
    if (arquivo.falhou() || !arquivo.flush() || arquivo.error() != QFileDevice::NoError) {
        const QString erro = motivo(arquivo);
        arquivo.cancelWriting();
        return erro;
    }
    // A commit that fails leaves any old file as it was.
    if (!arquivo.commit())
        return motivo(arquivo);
    return {};
}

SaidaLista::SaidaLista(QWidget *janela, ListaTabela *lista, QLabel *lbltopo, QProgressBar *barraprogresso)
    : m_janela(janela), m_lista(lista), m_topo(lbltopo), m_barra(barraprogresso)
{
    // The exporter moves the same bar that salvar shows before the writing and hides after it.
    m_exportador.Progresbar(barraprogresso);
}

void SaidaLista::salvar(const QString &titulo, const QString &filtro, const std::function<void(QIODevice &)> &escrever)
{
    // What is saved is the whole list: a load still running finishes first.
    m_lista->concluir();
    // The dialog always opens without a name: the previous save's name is not offered again.
    const QString nome = Plataforma::atual().arquivoSalvar(m_janela, titulo, filtro, QString());
    if (nome.isEmpty())
        return;
    m_barra->show();
    const QString erro = gravarArquivo(nome, escrever);
    // Hidden after a failure as well as a success, before either message box opens.
    m_barra->hide();
    if (!erro.isEmpty()) {
        Plataforma::atual().mensagem(m_janela, QStringLiteral("Não foi possível salvar o arquivo. ") + erro,
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    if (Plataforma::atual().mensagem(
            m_janela, QStringLiteral("Os dados foram salvos com sucesso para arquivo, deseja abrir o arquivo agora?"),
            QStringLiteral("Visualizar"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        AbrirArquivo(nome, m_janela);
}

void SaidaLista::TXT(const TextosLista &textos)
{
    // The writer holds references to textos and this object, which works because salvar runs it
    // before returning.
    salvar(textos.tituloTXT, QStringLiteral("Arquivos de Texto(*.txt)|*.txt"), [&](QIODevice &arquivo) {
        const auto escrever = [&arquivo](QStringView texto) { linha(arquivo, texto, Falta::Interrogacao); };
        escrever(textos.cabecalhoTXT);
        escrever(u"");
        escrever(m_topo->text());
        escrever(u"");
        {
            Ampulheta ampulheta;
            m_exportador.Exportar_listaparaTXT(arquivo, *m_lista, true);
        }
        escrever(u"");
        for (const QString &texto : rodape())
            escrever(texto);
    });
}

void SaidaLista::HTML(const TextosLista &textos)
{
    salvar(textos.tituloHTML, QStringLiteral("Arquivos HTML(*.html)|*.html"), [&](QIODevice &arquivo) {
        const auto escrever = [&arquivo](QStringView texto) { linha(arquivo, texto, Falta::Referencia); };
        const auto escapado = [](QStringView texto) { return Cp1252::escaparHtml(texto); };
        // Texts from outside go through the escape before they are joined to the markup, where a
        // "<" or "&" in them would otherwise be read as HTML.
        const QString cabecalho = escapado(textos.cabecalhoHTML);
        escrever(u"<html>");
        escrever(u"<head>");
        escrever(QStringLiteral("<title>") + cabecalho + QStringLiteral("</title>"));
        escrever(u"<p><font face='Arial'>");
        escrever(QStringLiteral("<center><b>") + cabecalho + QStringLiteral("</b>"));
        escrever(u"<hr>");
        escrever(escapado(m_topo->text()));
        escrever(u"<br>");
        escrever(u"</center></font></p>");
        {
            Ampulheta ampulheta;
            m_exportador.Exportar_listaparaHTML(*m_lista, arquivo);
        }
        escrever(u"<p><font face='Arial'><center>");
        escrever(escapado(gerado()) + QStringLiteral("<br>"));
        escrever(u"<br>");
        escrever(u"<b>Lumaro</b><br>");
        escrever(u"<br>");
        escrever(escapado(TextoCopyright) + QStringLiteral("<br>"));
        // Only a web address becomes a link: a setting pointing elsewhere is shown, never followed.
        const QString site = Configuracoes::enderecoSite();
        const QUrl url(site);
        const QString texto = escapado(site);
        // QUrl gives the scheme in lower case, so one typed in capitals passes as well. An address
        // written without a scheme stays plain text.
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            escrever(QStringLiteral("<p><a href='") + texto + QStringLiteral("'>") + texto
                     + QStringLiteral("</a></p><br>"));
        else
            escrever(QStringLiteral("<p>") + texto + QStringLiteral("</p><br>"));
        escrever(u"</center></font></p>");
    });
}

void SaidaLista::Imprimir(const TextosLista &textos)
{
    m_lista->concluir();
    // The report prints in the list's own font, so the list is set to 8 points for the print.
    // Executar works on it directly, hence the 9 points are set only after it returns.
    tamanhoDaFonte(*m_lista, 8);
    {
        rlt_ListView relatorio(m_janela);
        relatorio.Grid(m_lista);
        relatorio.Margens(2.0, 2.0);
        relatorio.Pagina(1.0, 6);
        relatorio.Titulo(textos.tituloImpressao);
        relatorio.Executar();
    }
    tamanhoDaFonte(*m_lista, 9);
}

void SaidaLista::ImprimirDireto(const TextosLista &textos)
{
    bool impresso;
    {
        // The inner block ends before the message below, so the normal cursor is back when the box
        // opens.
        Ampulheta ampulheta;
        impresso = Plataforma::atual().imprimirNaPadrao([&](QPainter &pintor, Folhas &folhas) {
            ImpressoraLinhas impressora(pintor, folhas);
            // A false from any printed line travels through here into impresso and leads to the
            // single error message.
            return imprimirLista(impressora, *m_lista, textos.tituloImpressao, m_topo->text(), rodape());
        });
    }
    if (!impresso)
        Plataforma::atual().mensagem(
            m_janela,
            QStringLiteral("Ocorreu um erro ao tentar imprimir, verifique se a impressora está ligada e conectada ao computador!"),
            QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
}
