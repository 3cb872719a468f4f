#include "medida.h"
#include "semear.h"

#include "c_relatorios.h"
#include "frmcontato.h"
#include "listatabela.h"

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <cstdio>
#include <cstring>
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

// Appends `t`, at most `max` characters, and returns how many it wrote; `html` escapes and writes
// what the code page lacks as a character reference.
int anexarCru(std::vector<char> &b, const QString &t, int max, bool html)
{
    int n = 0;
    const char16_t *p = reinterpret_cast<const char16_t *>(t.utf16());
    const char16_t *fim = p + t.size();
    while (p < fim && n < max) {
        char32_t c = *p++;
        ++n;
        if (html) {
            const char *e = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : c == '\'' ? "&#39;" : nullptr;
            if (e) {
                b.insert(b.end(), e, e + strlen(e));
                continue;
            }
        }
        if (c < 0x80) {
            b.push_back(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < fim && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        const int x = byteCru(c);
        if (x >= 0) {
            b.push_back(char(x));
        } else if (!html) {
            b.push_back('?');
        } else {
            char ref[16];
            const int k = std::snprintf(ref, sizeof ref, "&#%u;", unsigned(c));
            b.insert(b.end(), ref, ref + k);
        }
    }
    return n;
}

int contar(const QString &t)
{
    int n = int(t.size());
    for (QChar c : t)
        n -= c.isLowSurrogate();
    return n;
}

void linha(std::vector<char> &b, const char *texto)
{
    b.insert(b.end(), texto, texto + strlen(texto));
    b.push_back('\r');
    b.push_back('\n');
}

void txtCru(const ListaTabela &l, const QString &caminho)
{
    const int m = l.contagem(), n = l.colunas();
    std::vector<int> largura(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        largura[size_t(k)] = contar(l.coluna(k).cabecalho);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < n; ++k) {
            const int cap = k == 0 ? 35 : 9999;
            const int t = contar(l.texto(i, k));
            int &w = largura[size_t(k)];
            w = t >= cap ? cap : std::max(w, t);
        }
    std::vector<char> b;
    auto celula = [&](const QString &t, int w) {
        const int escritos = anexarCru(b, t, w, false);
        b.insert(b.end(), size_t(w - escritos + 2), ' ');
    };
    for (int k = 0; k < n; ++k)
        celula(l.coluna(k).cabecalho, largura[size_t(k)]);
    linha(b, "");
    for (int k = 0; k < n; ++k) {
        b.insert(b.end(), size_t(std::max(largura[size_t(k)], 1)), '*');
        b.insert(b.end(), 2, ' ');
    }
    linha(b, "");
    for (int i = 0; i < m; ++i) {
        for (int k = 0; k < n; ++k)
            celula(l.texto(i, k), largura[size_t(k)]);
        linha(b, "");
    }
    FILE *f = std::fopen(qPrintable(caminho), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

void htmlCru(const ListaTabela &l, const QString &caminho)
{
    const int m = l.contagem(), n = l.colunas();
    std::vector<char> b;
    linha(b, "<table border='2' align='center'>");
    linha(b, "");
    linha(b, "<tr>");
    auto elemento = [&](const char *abre, const QString &t, const char *fecha) {
        b.insert(b.end(), abre, abre + strlen(abre));
        anexarCru(b, t, INT_MAX, true);
        linha(b, fecha);
    };
    for (int k = 0; k < n; ++k)
        elemento("<TH nowrap bgcolor='#FFFFCC'>", l.coluna(k).cabecalho, "</th>");
    linha(b, "</tr>");
    for (int i = 0; i < m; ++i) {
        linha(b, "<tr>");
        for (int k = 0; k < n; ++k)
            elemento("<td nowrap>", l.texto(i, k), "&nbsp;</td>");
        linha(b, "</tr>");
    }
    linha(b, "</table>");
    FILE *f = std::fopen(qPrintable(caminho), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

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

    const double txt = Medida::milissegundos([&] { exportar(false); });
    const double txtCruMs = Medida::milissegundos([&] { txtCru(*lista, cru); });
    if (conteudo(nosso) != conteudo(cru))
        qFatal("exportar_txt: the bytes differ from the raw loop's");
    Medida::imprimir(QStringLiteral("exportar_txt"), txt, txtCruMs);

    const double html = Medida::milissegundos([&] { exportar(true); });
    const double htmlCruMs = Medida::milissegundos([&] { htmlCru(*lista, cru); });
    if (conteudo(nosso) != conteudo(cru))
        qFatal("exportar_html: the bytes differ from the raw loop's");
    Medida::imprimir(QStringLiteral("exportar_html"), html, htmlCruMs);
    std::printf("exportar  linhas=%d  html_mb=%.1f\n", n, double(QFile(nosso).size()) / 1e6);
    return 0;
}
