#pragma once

#include <QList>
#include <QString>

#include <functional>

class QIODevice;

struct ResultadoImportacao
{
    bool arquivoDeContatos = true; // false: neither vCard nor a CSV with contact columns
    bool cancelado = false;
    QString erro; // the data store failed; nothing was stored
    int importados = 0;
    int existentes = 0;
    int ilegiveis = 0;
    int comAdicionais = 0; // of those imported, the ones some of whose values went to their notes
    QList<int> linhasIlegiveis; // where the first ten unreadable entries start
};

// Stores every contact of a vCard or CSV file (told apart by the content) in one transaction on the
// shared connection. A contact already there (same name, and the same e-mail or a same phone) is
// skipped; groups are created as needed, matching existing ones without regard to case; pictures
// are saved in `pastaFotos`. A picture a card links to is read only from the folder of `caminho`,
// the path `arquivo` was opened from ("" for none: no linked picture is read). `progresso` gets the
// bytes read so far and returns false to cancel, which stores nothing.
ResultadoImportacao importarArquivo(QIODevice &arquivo, const QString &caminho, const QString &pastaFotos,
                                    const std::function<bool(qint64 lidos)> &progresso = {});

// The closing message: "N contatos importados, M já existiam, K não puderam ser lidos.", the lines, and
// how many contacts had values without a field of their own.
QString mensagemImportacao(const ResultadoImportacao &resultado);

// The folder where imported pictures are kept: "fotos" beside the database the shared connection
// has open, so every user of a shared database sees them.
QString pastaFotos();
