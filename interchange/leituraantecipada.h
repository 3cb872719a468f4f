#pragma once

#include "contatosexistentes.h"
#include "fotosimportadas.h"
#include "leitorcontatos.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Banco {
class FotosImportadas;
}

// A few hundred contacts read, told apart and encoded on the reading thread. Every text of their rows
// is in one UTF-8 buffer, so that handing a batch over, and freeing it on the other thread, costs a
// few allocations rather than a score a contact.
struct Lote
{
    enum class Estado { Ilegivel, Existente, Novo };
    struct Contato
    {
        int linha = 0;
        qint64 lidos = 0; // bytes of the file read up to its end
        Estado estado = Estado::Ilegivel;
        bool semCampo = false; // some values went to its notes
        // Where the texts of a new one are in `utf8`: the columns, then the name's sort key.
        qsizetype inicio = 0;
        QVarLengthArray<qsizetype, 20> fins;
    };

    // The texts of contact `i`, in the order of `fins`.
    QVarLengthArray<QByteArrayView, 20> textos(size_t i) const
    {
        QVarLengthArray<QByteArrayView, 20> vistas;
        qsizetype inicio = contatos[i].inicio;
        for (const qsizetype fim : contatos[i].fins) {
            vistas.append(QByteArrayView(utf8).sliced(inicio, fim - inicio));
            inicio = fim;
        }
        return vistas;
    }

    QByteArray utf8;
    std::vector<Contato> contatos;
};

// Reads the file on a thread of its own, a few batches ahead of the caller, who stores them: reading
// a file takes about as long as storing it, and the two run side by side. This thread also tells the
// contacts already there (`existentes`, then those read before) from the new ones, and reads and saves
// the pictures of the new ones, so nothing waits on a file once the agenda is being written.
class LeituraAntecipada
{
public:
    LeituraAntecipada(LeitorContatos &leitor, Contatos existentes, const PastaImportada &pasta,
                      Banco::FotosImportadas &fotos);
    ~LeituraAntecipada();
    LeituraAntecipada(const LeituraAntecipada &) = delete;
    LeituraAntecipada &operator=(const LeituraAntecipada &) = delete;

    // The next batch in the file's order; false after the last one.
    bool proximo(Lote &lote);

private:
    // At most two batches wait, each closed at a few hundred contacts or a few megabytes of texts:
    // memory stays bounded whatever the file's size, and a cancel is heard soon.
    static constexpr size_t ContatosLote = 256;
    static constexpr qsizetype BytesLote = 4 * 1024 * 1024;
    static constexpr size_t LotesNaFila = 2;

    void acrescentar(Lote &lote, QStringView texto);
    QString foto(const ContatoLido &lido);
    void preparar(ContatoLido lido, Lote &lote);
    void ler();

    LeitorContatos &m_leitor;
    Contatos m_existentes;
    const PastaImportada &m_pasta;
    Banco::FotosImportadas &m_fotos;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::mutex m_trava;
    std::condition_variable m_mudou;
    std::deque<Lote> m_fila;
    bool m_fim = false;
    bool m_parar = false;
    // Last: the thread starts once every member above is built.
    std::thread m_linha;
};
