/*
 * Reads and prepares contacts on a thread of its own while the caller takes them with proximo, one
 * batch at a time. The thread compares entries with the known contacts, encodes the fields of new
 * ones into the batch's UTF-8 buffer and saves their pictures. The queue and the flags m_fim and
 * m_parar are shared under m_trava, with m_mudou signalling both ways: a batch is ready, or there
 * is room for another.
 */
#include "leituraantecipada.h"

#include "dadoscontato.h"
#include "fotos.h"
#include "sqlitefuncoes.h"

// The thread starts inside this initializer list, so the members ler uses must be declared before
// m_linha.
LeituraAntecipada::LeituraAntecipada(LeitorContatos &leitor, Contatos existentes, const PastaImportada &pasta,
                                     Banco::FotosImportadas &fotos)
    : m_leitor(leitor), m_existentes(std::move(existentes)), m_pasta(pasta), m_fotos(fotos), m_linha([this] { ler(); })
{
}

LeituraAntecipada::~LeituraAntecipada()
{
    {
        // Set under the lock so ler cannot miss it between testing its condition and going to
        // sleep.
        const std::lock_guard trava(m_trava);
        m_parar = true;
    }
    m_mudou.notify_all();
    m_linha.join();
}

bool LeituraAntecipada::proximo(Lote &lote)
{
    {
        std::unique_lock trava(m_trava);
        m_mudou.wait(trava, [this] { return !m_fila.empty() || m_fim; });
        // Batches still queued are handed out before the end is reported.
        if (m_fila.empty())
            return false;
        lote = std::move(m_fila.front());
        m_fila.pop_front();
    }
    m_mudou.notify_all();
    return true;
}

void LeituraAntecipada::acrescentar(Lote &lote, QStringView texto)
{
    const qsizetype antes = lote.utf8.size();
    lote.utf8.resize(antes + m_utf8.requiredSpace(texto.size()));
    char *const fim = m_utf8.appendToBuffer(lote.utf8.data() + antes, texto);
    lote.utf8.truncate(fim - lote.utf8.constData());
}

QString LeituraAntecipada::foto(const ContatoLido &lido)
{
    mode_t modo = 0777;
    const QByteArray foto = !lido.foto.isEmpty()          ? lido.foto
                            : lido.fotoLigada.isEmpty() ? QByteArray()
                                                        : m_pasta.lerLigada(lido.fotoLigada, modo);
    const QString nome = nomeDaFoto(foto);
    return nome.isEmpty() ? QString() : m_fotos.guardar(foto, nome, modo);
}

void LeituraAntecipada::preparar(ContatoLido lido, Lote &lote)
{
    Lote::Contato &contato = lote.contatos.emplace_back();
    contato.inicio = lote.utf8.size();
    contato.linha = lido.linha;
    contato.lidos = m_leitor.lidos();
    if (!lido.legivel)
        return;
    // Taken before camposContato, which is given lido.dados by move.
    const size_t nome = Contatos::nome(lido.dados.nome);
    const Contatos::Chave chave = Contatos::chave(lido.dados.email, lido.dados.telefone, lido.dados.celular);
    QString invalido;
    // Handed over: the fields are encoded in the buffers the reader filled.
    QList<QPair<QString, QString>> campos = camposContato(std::move(lido.dados), invalido);
    if (campos.isEmpty())
        return;
    if (m_existentes.existe(nome, chave)) {
        contato.estado = Lote::Estado::Existente;
        return;
    }
    // Included at once, so the same contact further down the file counts as existing.
    m_existentes.incluir(nome, chave);
    contato.estado = Lote::Estado::Novo;
    contato.semCampo = lido.semCampoProprio;
    for (auto &[coluna, valor] : campos) {
        if (coluna == QLatin1String("local"))
            valor = foto(lido);
        acrescentar(lote, valor);
        // A value runs from the previous end to its own: with inicio 10, "Ana" and then an empty
        // value give 13 and 13.
        contato.fins.append(lote.utf8.size());
    }
    lote.utf8 += Banco::chaveOrdem(campos[0].second);
    contato.fins.append(lote.utf8.size());
}

void LeituraAntecipada::ler()
{
    ContatoLido lido;
    Lote lote;
    for (bool mais = true; mais;) {
        mais = m_leitor.proximo(lido);
        if (mais) {
            preparar(std::move(lido), lote);
            if (lote.contatos.size() < ContatosLote && lote.utf8.size() < BytesLote)
                continue;
        }
        {
            std::unique_lock trava(m_trava);
            m_mudou.wait(trava, [this] { return m_parar || m_fila.size() < LotesNaFila; });
            if (m_parar)
                return;
            // Queued under the same lock that sets m_fim, so proximo cannot see the end before the
            // last batch.
            if (!lote.contatos.empty())
                m_fila.push_back(std::move(lote));
            m_fim = !mais;
        }
        m_mudou.notify_all();
        lote = Lote();
    }
}
