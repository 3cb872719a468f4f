#include "c_relatorios.h"

#include "cp1252.h"
#include "listatabela.h"

#include <QIODevice>
#include <QProgressBar>

#include <algorithm>

namespace {

using Cp1252::Falta;

constexpr qint16 LimitePrimeiraColuna = 35;
// The table goes to the file in pieces of about this size, so a long list never sits whole in memory.
constexpr qsizetype Bloco = 1 << 20;

bool temQuebra(QStringView texto)
{
    // One pass over the cell, which is short: cheaper than a search for each character.
    return std::any_of(texto.begin(), texto.end(), [](QChar c) { return c.unicode() <= u'\r' && (c == u'\n' || c == u'\r'); });
}

// Calls `trecho` with each piece of `texto` between its line breaks (CR LF, CR or LF), and `quebra`
// at each break.
template <typename Trecho, typename Quebra>
void entreQuebras(QStringView texto, Trecho trecho, Quebra quebra)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'\r' && texto[i] != u'\n')
            continue;
        trecho(texto.sliced(inicio, i - inicio));
        quebra();
        if (texto[i] == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    trecho(texto.sliced(inicio));
}

// A cell on one line of the text table: each line break, CR LF included, becomes one blank.
QString numaLinha(QStringView texto)
{
    QString saida;
    saida.reserve(texto.size());
    entreQuebras(texto, [&saida](QStringView trecho) { saida += trecho; }, [&saida] { saida += u' '; });
    return saida;
}

qsizetype caracteresNumaLinha(QStringView texto)
{
    return temQuebra(texto) ? Cp1252::caracteres(numaLinha(texto)) : Cp1252::caracteres(texto);
}

void fimDeLinha(QByteArray &saida)
{
    saida.append("\r\n", 2);
}

void descarregar(QByteArray &saida, QIODevice &arquivo, bool sempre)
{
    if (sempre || saida.size() >= Bloco) {
        arquivo.write(saida);
        saida.clear();
    }
}

// The text, at most `largura` characters of it, padded with blanks to `largura`, then two blanks.
void celulaTxt(QByteArray &saida, QStringView texto, int largura)
{
    if (temQuebra(texto)) {
        celulaTxt(saida, numaLinha(texto), largura);
        return;
    }
    const qsizetype antes = saida.size();
    Cp1252::anexar(saida, texto, Falta::Interrogacao, largura);
    const qsizetype escritos = saida.size() - antes;
    saida.append(largura - escritos + 2, ' ');
}

void linhaHtml(QByteArray &saida, const char *abertura, QStringView texto, const char *fechamento)
{
    saida.append(abertura);
    // A line break inside a cell is shown as one, and never leaves a bare LF in the page.
    if (temQuebra(texto))
        entreQuebras(texto, [&saida](QStringView trecho) { Cp1252::anexarHtml(saida, trecho); },
                     [&saida] { saida.append("<br>"); });
    else
        Cp1252::anexarHtml(saida, texto);
    saida.append(fechamento);
    fimDeLinha(saida);
}

} // namespace

void c_relatorios::Progresbar(QObject *controle)
{
    m_barra = qobject_cast<QProgressBar *>(controle);
    if (m_barra)
        m_barra->setRange(0, 100 * EscalaProgresso);
}

void c_relatorios::mLetraTXT(const QString &letra)
{
    if (letra.isEmpty())
        return;
    const qsizetype tamanho = letra.at(0).isHighSurrogate() && letra.size() > 1 ? 2 : 1;
    m_letra = letra.left(tamanho);
}

qint16 c_relatorios::Ajustar_TamanhoCampo(QStringView texto, int coluna, qint16 limite)
{
    const qsizetype tamanho = caracteresNumaLinha(texto);
    qint16 &largura = m_tamanhos[size_t(coluna)];
    if (tamanho >= limite)
        largura = limite;
    else if (tamanho > largura)
        largura = qint16(tamanho);
    return largura;
}

void c_relatorios::progresso(int linha, int total)
{
    if (m_barra)
        m_barra->setValue(int(double(linha) / total * 100 * EscalaProgresso));
}

void c_relatorios::fimDoProgresso()
{
    if (m_barra)
        m_barra->setValue(int(0.001 * EscalaProgresso));
}

bool c_relatorios::Exportar_listaparaTXT(QIODevice &ArquivoTemp, const ListaTabela &ListView, bool Encabezado)
{
    const int linhas = ListView.contagem();
    const int colunas = ListView.colunas();
    if (linhas == 0)
        return false;

    m_tamanhos.assign(size_t(colunas), 0);
    for (int k = 0; k < colunas; ++k)
        m_tamanhos[size_t(k)] = qint16(qMin<qsizetype>(caracteresNumaLinha(ListView.coluna(k).cabecalho), 32767));
    for (int i = 0; i < linhas; ++i) {
        if (colunas > 0)
            Ajustar_TamanhoCampo(ListView.texto(i, 0), 0, LimitePrimeiraColuna);
        for (int j = 1; j < colunas; ++j)
            Ajustar_TamanhoCampo(ListView.texto(i, j), j, m_maxLetra);
    }

    QByteArray saida;
    saida.reserve(Bloco + 64 * 1024);
    if (Encabezado) {
        for (int k = 0; k < colunas; ++k)
            celulaTxt(saida, ListView.coluna(k).cabecalho, m_tamanhos[size_t(k)]);
        fimDeLinha(saida);
        const QByteArray letra = Cp1252::codificar(m_letra, Falta::Interrogacao);
        for (int k = 0; k < colunas; ++k) {
            saida.append(letra.repeated(qMax<int>(m_tamanhos[size_t(k)], 1)));
            saida.append("  ", 2);
        }
        fimDeLinha(saida);
    }
    for (int i = 0; i < linhas; ++i) {
        for (int k = 0; k < colunas; ++k)
            celulaTxt(saida, ListView.texto(i, k), m_tamanhos[size_t(k)]);
        fimDeLinha(saida);
        descarregar(saida, ArquivoTemp, false);
        progresso(i + 1, linhas);
    }
    descarregar(saida, ArquivoTemp, true);
    fimDoProgresso();
    return true;
}

bool c_relatorios::Exportar_listaparaHTML(const ListaTabela &ListView, QIODevice &TempFile)
{
    const int linhas = ListView.contagem();
    const int colunas = ListView.colunas();
    if (linhas == 0)
        return false;

    QByteArray saida;
    saida.reserve(Bloco + 64 * 1024);
    saida.append("<table border='2' align='center'>");
    fimDeLinha(saida);
    fimDeLinha(saida);
    saida.append("<tr>");
    fimDeLinha(saida);
    for (int k = 0; k < colunas; ++k)
        linhaHtml(saida, "<TH nowrap bgcolor='#FFFFCC'>", ListView.coluna(k).cabecalho, "</th>");
    saida.append("</tr>");
    fimDeLinha(saida);
    for (int i = 0; i < linhas; ++i) {
        saida.append("<tr>");
        fimDeLinha(saida);
        // An empty cell is "<td nowrap>&nbsp;</td>" as well.
        for (int k = 0; k < colunas; ++k)
            linhaHtml(saida, "<td nowrap>", ListView.texto(i, k), "&nbsp;</td>");
        saida.append("</tr>");
        fimDeLinha(saida);
        descarregar(saida, TempFile, false);
        progresso(i + 1, linhas);
    }
    saida.append("</table>");
    fimDeLinha(saida);
    descarregar(saida, TempFile, true);
    fimDoProgresso();
    return true;
}
