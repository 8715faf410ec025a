// Demo plant, last step: every sequence continues after the ids the steps before it wrote, so
// that the first row a screen adds does not collide with a demo row.
#include "erp/demo.h"
#include "oradb/error.h"

ERP_DEMO_STEP(99_sequencias)
{
    auto& s = ctx.s;
    for (const QString& seq : s.sequences()) {
        // S.SQ_NAME numbers the key ID_NAME of the table S.NAME
        const QString schema = seq.section('.', 0, -2), name = seq.section('.', -1);
        if (!name.startsWith("SQ_"))
            continue;
        const QString table = schema + "." + name.mid(3), key = "ID_" + name.mid(3);
        try {
            const oradb::Variant max = s.scalar(QString("SELECT MAX(%1) FROM %2").arg(key, table));
            if (!max.isNull())
                s.advanceSequence(seq, qint64(max.toDouble()));
        } catch (const oradb::Error&) {
            // no table or key of that name: the sequence numbers something else
        }
    }
}
