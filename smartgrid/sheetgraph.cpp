#include <smartgrid/sheetgraph.h>

#include <algorithm>

namespace smartgrid {

qint32 SheetGraph::find(CellKey cell) const
{
    return m_index.value(cell, -1);
}

qint32 SheetGraph::acquire(CellKey cell)
{
    const auto found = m_index.constFind(cell);
    if (found != m_index.cend())
        return *found;
    qint32 id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
    } else {
        id = qint32(m_nodes.size());
        m_nodes.emplace_back();
    }
    Node &node = m_nodes[std::size_t(id)];
    node.key = cell;
    node.live = true;
    m_index.insert(cell, id);
    return id;
}

void SheetGraph::releaseIfUnused(qint32 id)
{
    Node &node = m_nodes[std::size_t(id)];
    if (node.formula || !node.dependents.isEmpty())
        return;
    m_index.remove(node.key);
    // A fresh node gives back the lists' memory and forgets the value.
    node = Node();
    m_free.push_back(id);
}

void SheetGraph::dropPrecedents(qint32 id, std::vector<qint32> &unlinked)
{
    // From the back, so that no entry of this list has to move.
    while (!m_nodes[std::size_t(id)].precedents.isEmpty()) {
        const Edge edge = m_nodes[std::size_t(id)].precedents.back();
        m_nodes[std::size_t(id)].precedents.removeLast();
        Node &precedent = m_nodes[std::size_t(edge.node)];
        const Edge last = precedent.dependents.back();
        precedent.dependents.removeLast();
        if (edge.back < precedent.dependents.size()) {
            // The last dependent takes the removed one's place; its counterpart learns where.
            precedent.dependents[edge.back] = last;
            m_nodes[std::size_t(last.node)].precedents[last.back].back = edge.back;
        }
        unlinked.push_back(edge.node);
    }
}

void SheetGraph::link(qint32 formula, qint32 precedent)
{
    Node &from = m_nodes[std::size_t(precedent)];
    Node &to = m_nodes[std::size_t(formula)];
    from.dependents.append({formula, qint32(to.precedents.size())});
    to.precedents.append({precedent, qint32(from.dependents.size() - 1)});
}

quint32 SheetGraph::nextPass()
{
    if (++m_pass == 0) {
        for (Node &node : m_nodes)
            node.reachedIn = node.changedIn = node.dirtyIn = node.forcedIn = node.freshIn = 0;
        m_pass = 1;
    }
    return m_pass;
}

quint32 SheetGraph::nextStamp()
{
    if (++m_stamp == 0) {
        for (Node &node : m_nodes)
            node.stamp = 0;
        m_stamp = 1;
    }
    return m_stamp;
}

bool SheetGraph::setFormula(CellKey cell, std::span<const CellKey> precedents, quintptr token)
{
    const qint32 id = acquire(cell);
    if (!m_nodes[std::size_t(id)].formula) {
        m_nodes[std::size_t(id)].formula = true;
        ++m_formulaCount;
    }
    m_nodes[std::size_t(id)].token = token;

    // The new precedents as nodes, each once: a stamp marks the ones already taken, so a formula
    // naming 10^5 cells (or one cell 10^5 times) costs linear time.
    const quint32 taken = nextStamp();
    m_nodes[std::size_t(id)].stamp = taken; // the formula's own cell is never its precedent
    std::vector<qint32> wanted;
    wanted.reserve(precedents.size());
    for (const CellKey key : precedents) {
        const qint32 precedent = acquire(key); // may grow m_nodes: no reference is held across
        if (m_nodes[std::size_t(precedent)].stamp == taken)
            continue;
        m_nodes[std::size_t(precedent)].stamp = taken;
        wanted.push_back(precedent);
    }

    // Unchanged when the old list holds exactly the wanted nodes.
    const Node &node = m_nodes[std::size_t(id)];
    bool same = qsizetype(wanted.size()) == node.precedents.size();
    if (same) {
        const quint32 old = nextStamp();
        for (const Edge &edge : node.precedents)
            m_nodes[std::size_t(edge.node)].stamp = old;
        same = std::all_of(wanted.begin(), wanted.end(),
                           [&](qint32 precedent) { return m_nodes[std::size_t(precedent)].stamp == old; });
    }
    if (same) {
        // Nodes acquired for nothing cannot exist here: every wanted node is an old precedent.
        return false;
    }

    std::vector<qint32> unlinked;
    dropPrecedents(id, unlinked);
    for (const qint32 precedent : wanted)
        link(id, precedent);
    for (const qint32 precedent : unlinked)
        releaseIfUnused(precedent);
    return true;
}

void SheetGraph::removeFormula(CellKey cell)
{
    const qint32 id = find(cell);
    if (id < 0 || !m_nodes[std::size_t(id)].formula)
        return;
    std::vector<qint32> unlinked;
    dropPrecedents(id, unlinked);
    Node &node = m_nodes[std::size_t(id)];
    node.formula = false;
    node.onCycle = false;
    node.token = 0;
    --m_formulaCount;
    for (const qint32 precedent : unlinked)
        releaseIfUnused(precedent);
    releaseIfUnused(id);
}

void SheetGraph::clear()
{
    m_nodes.clear();
    m_free.clear();
    m_index.clear();
    m_formulaCount = 0;
}

bool SheetGraph::isFormula(CellKey cell) const
{
    const qint32 id = find(cell);
    return id >= 0 && m_nodes[std::size_t(id)].formula;
}

quintptr SheetGraph::token(CellKey cell) const
{
    const qint32 id = find(cell);
    return id >= 0 ? m_nodes[std::size_t(id)].token : 0;
}

qsizetype SheetGraph::nodeCount() const
{
    return m_index.size();
}

qsizetype SheetGraph::formulaCount() const
{
    return m_formulaCount;
}

std::vector<CellKey> SheetGraph::formulas() const
{
    std::vector<CellKey> keys;
    keys.reserve(std::size_t(m_formulaCount));
    for (const Node &node : m_nodes) {
        if (node.live && node.formula)
            keys.push_back(node.key);
    }
    return keys;
}

std::vector<CellKey> SheetGraph::nodeKeys() const
{
    std::vector<CellKey> keys;
    keys.reserve(std::size_t(m_index.size()));
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
        keys.push_back(it.key());
    return keys;
}

std::vector<CellKey> SheetGraph::precedents(CellKey cell) const
{
    std::vector<CellKey> keys;
    if (const qint32 id = find(cell); id >= 0) {
        for (const Edge &edge : m_nodes[std::size_t(id)].precedents)
            keys.push_back(m_nodes[std::size_t(edge.node)].key);
    }
    return keys;
}

std::vector<CellKey> SheetGraph::dependents(CellKey cell) const
{
    std::vector<CellKey> keys;
    if (const qint32 id = find(cell); id >= 0) {
        for (const Edge &edge : m_nodes[std::size_t(id)].dependents)
            keys.push_back(m_nodes[std::size_t(edge.node)].key);
    }
    return keys;
}

std::vector<CellKey> SheetGraph::recalculate(const Changes &changes, SheetCells &cells)
{
    const quint32 pass = nextPass();
    std::vector<qint32> reached;
    const auto reach = [&](qint32 id) {
        Node &node = m_nodes[std::size_t(id)];
        if (node.reachedIn == pass)
            return;
        node.reachedIn = pass;
        node.local = qint32(reached.size());
        reached.push_back(id);
    };

    // Formulas evaluated after the changes; one that read a formula evaluated after it (or not
    // yet at its turn) read a stale value and is evaluated again.
    for (qsizetype i = 0; i < qsizetype(changes.evaluated.size()); ++i) {
        const qint32 id = find(changes.evaluated[std::size_t(i)]);
        if (id >= 0 && m_nodes[std::size_t(id)].formula) {
            m_nodes[std::size_t(id)].freshIn = pass;
            m_nodes[std::size_t(id)].freshAt = qint32(i);
        }
    }
    for (const CellKey key : changes.evaluated) {
        const qint32 id = find(key);
        if (id < 0 || m_nodes[std::size_t(id)].freshIn != pass)
            continue;
        const Node &node = m_nodes[std::size_t(id)];
        for (const Edge &edge : node.precedents) {
            const Node &precedent = m_nodes[std::size_t(edge.node)];
            if (precedent.freshIn == pass && precedent.freshAt >= node.freshAt) {
                m_nodes[std::size_t(id)].forcedIn = pass;
                reach(id);
                break;
            }
        }
    }

    // The sources. A cell whose value changed reaches the formulas reading it, unless all of
    // them were evaluated after the change anyway. A rewired cell reaches what reads it in any
    // case, so that a cycle through it is found or a cycle it left is evaluated again. (A cycle
    // among formulas that were all evaluated after the changes has one that read a later one,
    // found above; one that runs through any other formula passes an evaluated formula that the
    // other formula reads, reached here.)
    const auto hasStaleReader = [&](const Node &node) {
        return std::any_of(node.dependents.begin(), node.dependents.end(),
                           [&](const Edge &edge) { return m_nodes[std::size_t(edge.node)].freshIn != pass; });
    };
    for (const CellKey key : changes.changed) {
        const qint32 id = find(key);
        if (id < 0)
            continue;
        CellValue now = cells.value(key);
        Node &node = m_nodes[std::size_t(id)];
        const bool differs = !node.seenKnown || node.seen != now;
        node.seen = std::move(now);
        node.seenKnown = true;
        if (differs)
            node.changedIn = pass;
        if ((differs || node.freshIn == pass) && hasStaleReader(node))
            reach(id);
    }
    for (const CellKey key : changes.rewired) {
        const qint32 id = find(key);
        if (id >= 0 && m_nodes[std::size_t(id)].freshIn != pass)
            reach(id);
    }
    for (const CellKey key : changes.placed) {
        const qint32 id = find(key);
        if (id < 0 || !m_nodes[std::size_t(id)].formula)
            continue;
        m_nodes[std::size_t(id)].forcedIn = pass;
        reach(id);
    }
    if (changes.everything) {
        for (qint32 id = 0; id < qint32(m_nodes.size()); ++id) {
            Node &node = m_nodes[std::size_t(id)];
            if (node.live && node.formula) {
                node.forcedIn = pass;
                reach(id);
            }
        }
    }
    // Everything that depends on a source, directly or through other formulas.
    for (std::size_t i = 0; i < reached.size(); ++i) {
        for (const Edge &edge : m_nodes[std::size_t(reached[i])].dependents)
            reach(edge.node);
    }
    if (reached.empty())
        return {};
    return evaluateInOrder(reached, pass, cells);
}

std::vector<CellKey> SheetGraph::evaluateInOrder(const std::vector<qint32> &reached, quint32 pass, SheetCells &cells)
{
    // Tarjan's strongly connected components over the reached nodes, whose dependents are all
    // reached too. Each component comes out as a run of `order`, after every component that
    // depends on it; walked from the back, every formula comes after those it reads.
    const qint32 count = qint32(reached.size());
    std::vector<qint32> index(std::size_t(count), -1);
    std::vector<qint32> low(std::size_t(count), 0);
    std::vector<char> onStack(std::size_t(count), 0);
    std::vector<qint32> stack;
    std::vector<qint32> order;
    std::vector<qint32> componentEnd;
    order.reserve(std::size_t(count));
    struct Frame {
        qint32 node;
        qint32 nextEdge;
    };
    std::vector<Frame> frames;
    qint32 counter = 0;
    const auto dependentsOf = [&](qint32 v) -> const QVarLengthArray<Edge, 1> & {
        return m_nodes[std::size_t(reached[std::size_t(v)])].dependents;
    };
    const auto open = [&](qint32 v) {
        index[std::size_t(v)] = low[std::size_t(v)] = counter++;
        stack.push_back(v);
        onStack[std::size_t(v)] = 1;
        frames.push_back({v, 0});
    };
    for (qint32 start = 0; start < count; ++start) {
        if (index[std::size_t(start)] >= 0)
            continue;
        open(start);
        while (!frames.empty()) {
            Frame &frame = frames.back();
            const qint32 v = frame.node;
            const auto &edges = dependentsOf(v);
            if (frame.nextEdge < edges.size()) {
                const qint32 w = m_nodes[std::size_t(edges[frame.nextEdge++].node)].local;
                if (index[std::size_t(w)] < 0)
                    open(w); // `frame` is not used after this
                else if (onStack[std::size_t(w)])
                    low[std::size_t(v)] = std::min(low[std::size_t(v)], index[std::size_t(w)]);
                continue;
            }
            if (low[std::size_t(v)] == index[std::size_t(v)]) {
                qint32 w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[std::size_t(w)] = 0;
                    order.push_back(w);
                } while (w != v);
                componentEnd.push_back(qint32(order.size()));
            }
            frames.pop_back();
            if (!frames.empty()) {
                const qint32 parent = frames.back().node;
                low[std::size_t(parent)] = std::min(low[std::size_t(parent)], low[std::size_t(v)]);
            }
        }
    }

    std::vector<CellKey> written;
    const auto note = [&](Node &node, CellValue now) {
        if (!node.seenKnown || node.seen != now)
            node.dirtyIn = pass;
        node.seen = std::move(now);
        node.seenKnown = true;
        written.push_back(node.key);
    };
    for (qsizetype c = qsizetype(componentEnd.size()) - 1; c >= 0; --c) {
        const qint32 begin = c > 0 ? componentEnd[std::size_t(c - 1)] : 0;
        const qint32 end = componentEnd[std::size_t(c)];
        if (end - begin > 1) {
            // Every cell of a cycle reads and is read, so each is a formula.
            for (qint32 i = begin; i < end; ++i) {
                Node &node = m_nodes[std::size_t(reached[std::size_t(order[std::size_t(i)])])];
                node.onCycle = true;
                note(node, cells.showCycle(node.key));
            }
            continue;
        }
        Node &node = m_nodes[std::size_t(reached[std::size_t(order[std::size_t(begin)])])];
        if (!node.formula)
            continue;
        // Due when told to, when a formula it reads got a new value in this pass, or (unless it
        // was evaluated after the changes) when a cell it reads changed or it just left a cycle.
        const bool fresh = node.freshIn == pass;
        bool due = node.forcedIn == pass || (!fresh && node.onCycle);
        for (qsizetype i = 0; !due && i < node.precedents.size(); ++i) {
            const Node &precedent = m_nodes[std::size_t(node.precedents[i].node)];
            due = precedent.dirtyIn == pass || (!fresh && precedent.changedIn == pass);
        }
        if (!due)
            continue;
        node.onCycle = false;
        const qint32 id = reached[std::size_t(order[std::size_t(begin)])];
        CellValue now = cells.evaluate(node.key);
        // Evaluating never changes the graph, but `node` is not trusted across the call.
        note(m_nodes[std::size_t(id)], std::move(now));
    }
    return written;
}

} // namespace smartgrid
