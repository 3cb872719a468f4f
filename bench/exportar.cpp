#include "medida.h"
#include "semear.h"

#include "c_relatorios.h"
#include "frmcontato.h"
#include "bruto.h"
#include "listatabela.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The raw limit's own Windows-1252 step: the code page's 0x80..0x9F row, anything else missing.
int byteCru(char32_t c)
{
    static const char16_t linha80[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                         0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                         0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (linha80[i] && linha80[i] == c)
            return 0x80 + i;
    return -1;
}

// The raw side's output: one buffer, grown by doubling when a guess falls short, written with one fwrite.
class Buffer
{
public:
    explicit Buffer(size_t reserva) : m_dados(std::make_unique_for_overwrite<char[]>(reserva)), m_capacidade(reserva) {}

    // Room for `n` more bytes; `usar` then counts what was written there.
    char *reservar(size_t n)
    {
        if (m_tamanho + n > m_capacidade) {
            m_capacidade = std::max(m_capacidade * 2, m_tamanho + n);
            auto dados = std::make_unique_for_overwrite<char[]>(m_capacidade);
            std::memcpy(dados.get(), m_dados.get(), m_tamanho);
            m_dados = std::move(dados);
        }
        return m_dados.get() + m_tamanho;
    }
    void usar(size_t n) { m_tamanho += n; }
    void anexar(const char *texto, size_t n)
    {
        std::memcpy(reservar(n), texto, n);
        usar(n);
    }
    void anexar(const char *texto) { anexar(texto, std::strlen(texto)); }
    void repetir(char c, size_t n)
    {
        std::memset(reservar(n), c, n);
        usar(n);
    }
    void linha(const char *texto)
    {
        anexar(texto);
        anexar("\r\n", 2);
    }
    void gravar(const QString &caminho) const
    {
        FILE *f = std::fopen(qPrintable(caminho), "wb");
        if (!f || std::fwrite(m_dados.get(), 1, m_tamanho, f) != m_tamanho || std::fclose(f) != 0)
            qFatal("cannot write %s", qPrintable(caminho));
    }

private:
    std::unique_ptr<char[]> m_dados;
    size_t m_capacidade;
    size_t m_tamanho = 0;
};

// Appends `t`, at most `max` characters, and returns how many it wrote; a line break (CR LF, CR or
// LF) is one character, a blank in text and "<br>" in a page; `html` escapes and writes what the
// code page lacks as a character reference.
int anexarCru(Buffer &b, const QString &t, int max, bool html)
{
    // At most 10 bytes for a UTF-16 unit ("&#65533;", "&quot;", "&#1114111;" for a pair), and the
    // reference's terminating zero.
    char *const inicio = b.reservar(size_t(t.size()) * 10 + 1);
    char *s = inicio;
    int n = 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(t.utf16());
    const char16_t *fim = p + t.size();
    while (p < fim && n < max) {
        char32_t c = *p++;
        ++n;
        if (c < 0x80) {
            if (c == '\r' || c == '\n') {
                if (c == '\r' && p < fim && *p == '\n')
                    ++p;
                if (html) {
                    std::memcpy(s, "<br>", 4);
                    s += 4;
                } else {
                    *s++ = ' ';
                }
                continue;
            }
            if (html) {
                const char *e = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : c == '\'' ? "&#39;" : nullptr;
                if (e) {
                    const size_t k = std::strlen(e);
                    std::memcpy(s, e, k);
                    s += k;
                    continue;
                }
            }
            *s++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < fim && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        const int x = byteCru(c);
        if (x >= 0)
            *s++ = char(x);
        else if (!html)
            *s++ = '?';
        else
            s += std::snprintf(s, 16, "&#%u;", unsigned(c));
    }
    b.usar(size_t(s - inicio));
    return n;
}

// Characters as written: a pair once, a CR LF once.
int contar(const QString &t)
{
    int n = int(t.size());
    for (qsizetype i = 0; i < t.size(); ++i)
        n -= t[i].isLowSurrogate() || (t[i] == u'\n' && i > 0 && t[i - 1] == u'\r');
    return n;
}

// The width of each of the `n` columns of a text table of `m` rows, from the characters of its header
// and of its cells: the first column at most 35.
template <class Cabecalho, class Celula>
std::vector<int> larguras(int m, int n, Cabecalho cabecalho, Celula celula)
{
    std::vector<int> largura(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        largura[size_t(k)] = cabecalho(k);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < n; ++k) {
            const int cap = k == 0 ? 35 : 9999;
            const int t = celula(i, k);
            int &w = largura[size_t(k)];
            w = t >= cap ? cap : std::max(w, t);
        }
    return largura;
}

void txtCru(const ListaTabela &l, const QString &caminho)
{
    const int m = l.contagem(), n = l.colunas();
    const std::vector<int> largura = larguras(
        m, n, [&](int k) { return contar(l.coluna(k).cabecalho); }, [&](int i, int k) { return contar(l.texto(i, k)); });
    // Every line of the table is as long, so the whole file is known before it is built.
    size_t porLinha = 2;
    for (int w : largura)
        porLinha += size_t(std::max(w, 1)) + 2;
    Buffer b(porLinha * size_t(m + 2));
    auto celula = [&](const QString &t, int w) {
        const int escritos = anexarCru(b, t, w, false);
        b.repetir(' ', size_t(w - escritos + 2));
    };
    for (int k = 0; k < n; ++k)
        celula(l.coluna(k).cabecalho, largura[size_t(k)]);
    b.linha("");
    for (int k = 0; k < n; ++k) {
        b.repetir('*', size_t(std::max(largura[size_t(k)], 1)));
        b.repetir(' ', 2);
    }
    b.linha("");
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < n; ++k)
            celula(l.texto(i, k), largura[size_t(k)]);
        b.linha("");
    }
    b.gravar(caminho);
}

void htmlCru(const ListaTabela &l, const QString &caminho)
{
    const int m = l.contagem(), n = l.colunas();
    // A guess: the tags of every cell and a short text; the buffer grows if the texts are longer.
    Buffer b(size_t(m + 1) * (size_t(n) * 48 + 16));
    b.linha("<table border='2' align='center'>");
    b.linha("");
    b.linha("<tr>");
    auto elemento = [&](const char *abre, size_t tamanhoAbre, const QString &t, const char *fecha, size_t tamanhoFecha) {
        b.anexar(abre, tamanhoAbre);
        anexarCru(b, t, INT_MAX, true);
        b.anexar(fecha, tamanhoFecha);
    };
    static constexpr char Th[] = "<TH nowrap bgcolor='#FFFFCC'>", FimTh[] = "</th>\r\n";
    static constexpr char Td[] = "<td nowrap>", FimTd[] = "&nbsp;</td>\r\n";
    for (int k = 0; k < n; ++k)
        elemento(Th, sizeof Th - 1, l.coluna(k).cabecalho, FimTh, sizeof FimTh - 1);
    b.linha("</tr>");
    for (int i = 0; i < m; ++i) {
        b.anexar("<tr>\r\n", 6);
        for (int k = 0; k < n; ++k)
            elemento(Td, sizeof Td - 1, l.texto(i, k), FimTd, sizeof FimTd - 1);
        b.anexar("</tr>\r\n", 7);
    }
    b.linha("</table>");
    b.gravar(caminho);
}

// The next character of UTF-8 text at `p`, and the bytes it takes; a line break (CR LF, CR or LF) is
// one character, read as a blank. The stored texts are valid UTF-8, as the program writes them.
char32_t proximoUtf8(std::string_view t, size_t &p)
{
    const auto b = static_cast<unsigned char>(t[p]);
    if (b < 0x80) {
        ++p;
        if (b == '\r' || b == '\n') {
            if (b == '\r' && p < t.size() && t[p] == '\n')
                ++p;
            return U' ';
        }
        return b;
    }
    const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t c = b & (0x7F >> n);
    for (int i = 1; i < n && p + size_t(i) < t.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(t[p + size_t(i)]) & 0x3F);
    p += size_t(n);
    return c;
}

int contarUtf8(std::string_view t)
{
    int n = 0;
    for (size_t p = 0; p < t.size(); ++n)
        proximoUtf8(t, p);
    return n;
}

} // namespace

qint64 txtBruto(const LinhasBrutas &l, const std::vector<std::string> &cabecalhos, const QString &caminho)
{
    const int m = l.contagem(), n = l.colunas();
    const std::vector<int> largura = larguras(
        m, n, [&](int k) { return contarUtf8(cabecalhos[size_t(k)]); }, [&](int i, int k) { return contarUtf8(l.texto(i, k)); });
    FILE *f = std::fopen(qPrintable(caminho), "wb");
    if (!f)
        qFatal("cannot write %s", qPrintable(caminho));
    std::string b;
    qint64 escritos = 0;
    auto despejar = [&](size_t acima) {
        if (b.size() < acima)
            return;
        if (std::fwrite(b.data(), 1, b.size(), f) != b.size())
            qFatal("cannot write %s", qPrintable(caminho));
        escritos += qint64(b.size());
        b.clear();
    };
    auto celula = [&](std::string_view t, int w) {
        int feitos = 0;
        for (size_t p = 0; p < t.size() && feitos < w; ++feitos) {
            const int x = byteCru(proximoUtf8(t, p));
            b += x >= 0 ? char(x) : '?';
        }
        b.append(size_t(w - feitos + 2), ' ');
    };
    for (int k = 0; k < n; ++k)
        celula(cabecalhos[size_t(k)], largura[size_t(k)]);
    b += "\r\n";
    for (int k = 0; k < n; ++k) {
        b.append(size_t(std::max(largura[size_t(k)], 1)), '*');
        b.append(2, ' ');
    }
    b += "\r\n";
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < n; ++k)
            celula(l.texto(i, k), largura[size_t(k)]);
        b += "\r\n";
        despejar(1 << 20);
    }
    despejar(0);
    if (std::fclose(f) != 0)
        qFatal("cannot write %s", qPrintable(caminho));
    return escritos;
}

namespace {

QByteArray conteudo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int benchExportar(int n)
{
    frmcontato janela;
    ListaTabela *lista = listaDeContatos(janela, n);

    QTemporaryDir pasta;
    const QString nosso = pasta.filePath(QStringLiteral("nosso")), cru = pasta.filePath(QStringLiteral("cru"));
    c_relatorios exportador;
    const auto exportar = [&](bool html) {
        QFile f(nosso);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(nosso));
        if (html)
            exportador.Exportar_listaparaHTML(*lista, f);
        else
            exportador.Exportar_listaparaTXT(f, *lista, true);
    };

    const Medida::Tempos txt = Medida::emTurnos({[&] { exportar(false); }}, {[&] { txtCru(*lista, cru); }});
    if (conteudo(nosso) != conteudo(cru))
        qFatal("exportar_txt: the bytes differ from the raw loop's");
    Medida::imprimir(QStringLiteral("exportar_txt"), txt.nosso, txt.cru);

    const Medida::Tempos html = Medida::emTurnos({[&] { exportar(true); }}, {[&] { htmlCru(*lista, cru); }});
    if (conteudo(nosso) != conteudo(cru))
        qFatal("exportar_html: the bytes differ from the raw loop's");
    Medida::imprimir(QStringLiteral("exportar_html"), html.nosso, html.cru);
    std::printf("exportar  linhas=%d  html_mb=%.1f\n", n, double(QFile(nosso).size()) / 1e6);
    return 0;
}
