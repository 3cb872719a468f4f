#include "contatos.h"
#include "semear.h"

#include "conexao.h"
#include "exportacaovcard.h"
#include "importacao.h"
#include "vcard.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The 17 columns the program writes, then the two keys the data store derives from them: the raw
// side stores the very rows the import ends with.
constexpr int Colunas = 19;
const char *const Selecao = "select nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel,"
                            " tel2, cel, email, site, local, adicionais, ordem_nome, chave_grupo from agenda"
                            " order by ordem_nome";

using Linha = std::array<std::string, Colunas>;

std::vector<Linha> lerLinhas(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, Selecao, -1, &st, nullptr);
    std::vector<Linha> linhas;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Linha l;
        for (int i = 0; i < Colunas; ++i) {
            const auto *t = static_cast<const char *>(sqlite3_column_blob(st, i));
            l[size_t(i)].assign(t ? t : "", size_t(sqlite3_column_bytes(st, i)));
        }
        linhas.push_back(std::move(l));
    }
    sqlite3_finalize(st);
    return linhas;
}

void executar(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// The limit of storing: the same rows through one prepared statement in one transaction.
void inserirBruto(sqlite3 *db, const std::vector<Linha> &linhas)
{
    executar(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco,"
                       " tel, tel2, cel, email, site, local, adicionais, ordem_nome, chave_grupo)"
                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    for (const Linha &l : linhas) {
        for (int i = 0; i < Colunas; ++i) {
            const std::string &v = l[size_t(i)];
            if (i == 17)
                sqlite3_bind_blob(st, i + 1, v.data(), int(v.size()), SQLITE_STATIC);
            else
                sqlite3_bind_text(st, i + 1, v.data(), int(v.size()), SQLITE_STATIC);
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("raw insert: %s", sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    executar(db, "COMMIT");
}

// The limit of writing: the same properties of the same rows, with no escaping and no folding.
void escreverBruto(sqlite3 *db, const QString &caminho)
{
    static const char *const Cabecas[] = {"FN:", "CATEGORIES:", nullptr, "X-LUMARO-CPF:", "BDAY:", nullptr, nullptr,
                                          nullptr, nullptr, "ADR:", nullptr, "TEL;TYPE=VOICE:",
                                          "TEL;TYPE=CELL:", "EMAIL;TYPE=INTERNET:", "URL:", nullptr, "NOTE:", nullptr, nullptr};
    std::FILE *f = std::fopen(caminho.toLocal8Bit().constData(), "wb");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, Selecao, -1, &st, nullptr);
    std::string bloco;
    while (sqlite3_step(st) == SQLITE_ROW) {
        bloco += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        for (int i = 0; i < Colunas; ++i) {
            if (!Cabecas[i] && i != 6 && i != 7 && i != 8 && i != 10 && i != 5)
                continue;
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            if (Cabecas[i])
                bloco += Cabecas[i];
            else
                bloco += ';';
            bloco.append(t ? t : "", size_t(sqlite3_column_bytes(st, i)));
            if (Cabecas[i])
                bloco += "\r\n";
        }
        bloco += "N:;;;;\r\nEND:VCARD\r\n";
        if (bloco.size() > 64 * 1024) {
            std::fwrite(bloco.data(), 1, bloco.size(), f);
            bloco.clear();
        }
    }
    std::fwrite(bloco.data(), 1, bloco.size(), f);
    sqlite3_finalize(st);
    std::fclose(f);
}

} // namespace

int exportarCartoes(const QString &arquivo, const QSet<qint64> *somente)
{
    QSaveFile f(arquivo);
    QString erro;
    int quantos = 0;
    if (!f.open(QIODevice::WriteOnly) || !exportarVcard(f, somente, quantos, erro) || !f.commit())
        qFatal("export: %s", qPrintable(erro));
    return quantos;
}

void importarCartoes(const QString &arquivo, const QString &fotos, int n)
{
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    const ResultadoImportacao r = importarArquivo(f, arquivo, fotos);
    // A million random rows hold a few namesakes with the same phone, which the import skips.
    if (r.importados + r.existentes != n || r.existentes > n / 10000)
        qFatal("imported %d of %d contacts (%d already there): %s", r.importados, n, r.existentes, qPrintable(r.erro));
}

int benchVcard(int n)
{
    semearContatos(n, 100);
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());
    const std::vector<Linha> linhas = lerLinhas(bruto);
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/contatos.vcf");

    ConectarBanco();
    int quantos = 0;
    const Medida::Tempos exportar =
        Medida::emTurnos({[&] { quantos = exportarCartoes(arquivo); }},
                         {[&] { escreverBruto(bruto, pasta.path() + QStringLiteral("/bruto.vcf")); }});
    if (quantos != n)
        qFatal("exported %d of %d contacts", quantos, n);
    Medida::imprimir(QStringLiteral("vcard_exportar"), exportar.nosso, exportar.cru);

    // Reading alone, against splitting the same file into lines.
    const Medida::Tempos ler = Medida::emTurnos(
        {[&] {
            QFile f(arquivo);
            f.open(QIODevice::ReadOnly);
            LeitorVcard leitor(f);
            ContatoLido contato;
            int lidos = 0;
            while (leitor.proximo(contato))
                lidos += contato.legivel;
            if (lidos != n)
                qFatal("read %d of %d cards", lidos, n);
        }},
        {[&] {
            std::FILE *f = std::fopen(arquivo.toLocal8Bit().constData(), "rb");
            char linha[4096];
            long linhas = 0;
            while (std::fgets(linha, sizeof linha, f))
                ++linhas;
            std::fclose(f);
        }});
    Medida::imprimir(QStringLiteral("vcard_ler"), ler.nosso, ler.cru);

    // Both sides store into an empty agenda.
    auto esvaziar = [&] {
        Banco::fechar();
        executar(bruto, "DELETE FROM agenda");
        executar(bruto, "DELETE FROM grupo");
        ConectarBanco();
    };
    auto importar = [&] { importarCartoes(arquivo, pasta.path() + QStringLiteral("/fotos"), n); };
    // Memory first, before other runs leave freed memory for this one to reuse.
    esvaziar();
    const double antes = Medida::memoriaAtualMb();
    Medida::zerarPico();
    importar();
    const double memoria = Medida::picoMemoriaMb() - antes;

    // Another user's reads while a whole import runs: the longest one of them waits for the import's
    // commit at most, not for the import.
    esvaziar();
    std::atomic<bool> importando = true;
    double maiorEspera = 0;
    std::thread outroUsuario([&] {
        sqlite3 *outro = Medida::abrirBruto(Banco::caminhoLocal());
        sqlite3_busy_timeout(outro, 60000);
        while (importando) {
            const auto inicio = std::chrono::steady_clock::now();
            sqlite3_exec(outro, "SELECT count(*) FROM agenda", nullptr, nullptr, nullptr);
            maiorEspera = std::max(maiorEspera, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sqlite3_close(outro);
    });
    importar();
    importando = false;
    outroUsuario.join();
    std::printf("vcard_importar_leitura_de_outro  max=%.0fms\n", maiorEspera);

    const Medida::Tempos importacao = Medida::emTurnos(
        {importar, esvaziar}, {[&] { inserirBruto(bruto, linhas); }, [&] {
                                   Banco::fechar();
                                   executar(bruto, "DELETE FROM agenda");
                               }},
        3);
    Medida::imprimir(QStringLiteral("vcard_importar"), importacao.nosso, importacao.cru);
    std::printf("vcard_arquivo  mb=%.0f\n", double(QFileInfo(arquivo).size()) / (1024 * 1024));
    Medida::imprimirMemoria(QStringLiteral("vcard_importar_memoria"), memoria);
    sqlite3_close(bruto);
    return 0;
}
