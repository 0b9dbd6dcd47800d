#include <smartgrid/sheetgraph.h>

#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace smartgrid {

// --- EdgeList ----------------------------------------------------------------------------------

SheetGraph::EdgeList::EdgeList(EdgeList &&other) noexcept : m_size(other.m_size), m_capacity(other.m_capacity)
{
    if (other.isInline())
        m_one = other.m_one;
    else
        m_many = other.m_many;
    other.m_size = 0;
    other.m_capacity = 1;
}

SheetGraph::EdgeList &SheetGraph::EdgeList::operator=(EdgeList &&other) noexcept
{
    if (this != &other) {
        this->~EdgeList();
        new (this) EdgeList(std::move(other));
    }
    return *this;
}

SheetGraph::EdgeList::~EdgeList()
{
    if (!isInline())
        std::free(m_many);
}

void SheetGraph::EdgeList::append(Edge edge)
{
    if (m_size == m_capacity) {
        const qint32 capacity = m_capacity * 2;
        auto *grown = static_cast<Edge *>(std::malloc(std::size_t(capacity) * sizeof(Edge)));
        if (!grown)
            throw std::bad_alloc();
        std::copy(data(), data() + m_size, grown);
        if (!isInline())
            std::free(m_many);
        m_many = grown;
        m_capacity = capacity;
    }
    data()[m_size++] = edge;
}

// --- Nodes -------------------------------------------------------------------------------------

void SheetGraph::setMark(Node &node, Mark mark) noexcept
{
    if (node.pass != m_pass) {
        node.pass = m_pass;
        node.marks = 0;
    }
    node.marks |= mark;
}

bool SheetGraph::seeAgain(Node &node, CellValue now)
{
    const bool same = node.seenKnown && node.seenPresent == now.has_value() && (!now || node.seen == *now);
    node.seenKnown = true;
    node.seenPresent = now.has_value();
    node.seen = now ? std::move(*now) : QString();
    return !same;
}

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

template <typename List>
void SheetGraph::dropPrecedents(qint32 id, List &unlinked)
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
    from.dependents.append({formula, to.precedents.size()});
    to.precedents.append({precedent, from.dependents.size() - 1});
}

void SheetGraph::nextPass()
{
    if (++m_pass == 0) {
        for (Node &node : m_nodes)
            node.pass = 0;
        m_pass = 1;
    }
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

// --- Building ----------------------------------------------------------------------------------

SheetGraph::Recorded SheetGraph::setFormula(CellKey cell, std::span<const CellKey> precedents, quintptr token)
{
    Recorded recorded;
    const qint32 id = acquire(cell);
    {
        Node &node = m_nodes[std::size_t(id)];
        recorded.newHolder = !node.formula || node.token != token;
        if (!node.formula) {
            node.formula = true;
            ++m_formulaCount;
        }
        node.token = token;
    }

    // The new precedents as nodes, each once: a stamp marks the ones already taken, so a formula
    // naming 10^5 cells (or one cell 10^5 times) costs linear time.
    const quint32 taken = nextStamp();
    m_nodes[std::size_t(id)].stamp = taken; // the formula's own cell is never its precedent
    QVarLengthArray<qint32, 8> wanted;
    wanted.reserve(qsizetype(precedents.size()));
    for (const CellKey key : precedents) {
        const qint32 precedent = acquire(key); // may grow m_nodes: no reference is held across
        if (m_nodes[std::size_t(precedent)].stamp == taken)
            continue;
        m_nodes[std::size_t(precedent)].stamp = taken;
        wanted.append(precedent);
    }

    // Unchanged when the old list holds exactly the wanted nodes (and then no node was acquired
    // for nothing: every wanted node is an old precedent).
    const Node &node = m_nodes[std::size_t(id)];
    bool same = wanted.size() == node.precedents.size();
    if (same && !wanted.isEmpty()) {
        const quint32 old = nextStamp();
        for (const Edge &edge : node.precedents)
            m_nodes[std::size_t(edge.node)].stamp = old;
        same = std::all_of(wanted.begin(), wanted.end(),
                           [&](qint32 precedent) { return m_nodes[std::size_t(precedent)].stamp == old; });
    }
    if (same)
        return recorded;

    QVarLengthArray<qint32, 8> unlinked;
    dropPrecedents(id, unlinked);
    for (const qint32 precedent : wanted)
        link(id, precedent);
    for (const qint32 precedent : unlinked)
        releaseIfUnused(precedent);
    recorded.rewired = true;
    return recorded;
}

bool SheetGraph::removeFormula(CellKey cell)
{
    const qint32 id = find(cell);
    if (id < 0 || !m_nodes[std::size_t(id)].formula)
        return false;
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
    return true;
}

void SheetGraph::clear()
{
    m_nodes.clear();
    m_free.clear();
    m_index.clear();
    m_formulaCount = 0;
}

void SheetGraph::reserve(qsizetype nodes)
{
    m_nodes.reserve(std::size_t(nodes));
    m_index.reserve(nodes);
}

// --- Questions ---------------------------------------------------------------------------------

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

// --- Recalculation -----------------------------------------------------------------------------

std::vector<CellKey> SheetGraph::recalculate(const Changes &changes, SheetCells &cells)
{
    nextPass();
    std::vector<qint32> reached;
    const auto reach = [&](qint32 id) {
        Node &node = m_nodes[std::size_t(id)];
        if (marked(node, Reached))
            return;
        setMark(node, Reached);
        node.local = qint32(reached.size());
        reached.push_back(id);
    };

    // Formulas evaluated after the changes; one that read a formula evaluated after it (or not
    // yet at its turn) read a stale value and is evaluated again.
    std::vector<qint32> fresh;
    fresh.reserve(changes.evaluated.size());
    for (const CellKey key : changes.evaluated) {
        const qint32 id = find(key);
        if (id >= 0 && m_nodes[std::size_t(id)].formula) {
            Node &node = m_nodes[std::size_t(id)];
            setMark(node, Fresh);
            node.freshAt = qint32(fresh.size());
            fresh.push_back(id);
        }
    }
    for (const qint32 id : fresh) {
        const Node &node = m_nodes[std::size_t(id)];
        for (const Edge &edge : node.precedents) {
            const Node &precedent = m_nodes[std::size_t(edge.node)];
            if (marked(precedent, Fresh) && precedent.freshAt >= node.freshAt) {
                setMark(m_nodes[std::size_t(id)], Forced);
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
                           [&](const Edge &edge) { return !marked(m_nodes[std::size_t(edge.node)], Fresh); });
    };
    for (const CellKey key : changes.changed) {
        const qint32 id = find(key);
        if (id < 0)
            continue;
        Node &node = m_nodes[std::size_t(id)];
        const bool differs = seeAgain(node, cells.value(key));
        if (differs)
            setMark(node, Changed);
        if ((differs || marked(node, Fresh)) && hasStaleReader(node))
            reach(id);
    }
    for (const CellKey key : changes.rewired) {
        const qint32 id = find(key);
        if (id >= 0 && !marked(m_nodes[std::size_t(id)], Fresh))
            reach(id);
    }
    for (const CellKey key : changes.placed) {
        const qint32 id = find(key);
        if (id < 0 || !m_nodes[std::size_t(id)].formula)
            continue;
        setMark(m_nodes[std::size_t(id)], Forced);
        reach(id);
    }
    if (changes.everything) {
        for (qint32 id = 0; id < qint32(m_nodes.size()); ++id) {
            Node &node = m_nodes[std::size_t(id)];
            if (node.live && node.formula) {
                setMark(node, Forced);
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
    return evaluateInOrder(reached, cells);
}

std::vector<CellKey> SheetGraph::evaluateInOrder(const std::vector<qint32> &reached, SheetCells &cells)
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
            const EdgeList &edges = m_nodes[std::size_t(reached[std::size_t(v)])].dependents;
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
    const auto note = [&](qint32 id, CellValue now) {
        Node &node = m_nodes[std::size_t(id)];
        if (seeAgain(node, std::move(now)))
            setMark(node, Dirty);
        written.push_back(node.key);
    };
    for (qsizetype c = qsizetype(componentEnd.size()) - 1; c >= 0; --c) {
        const qint32 begin = c > 0 ? componentEnd[std::size_t(c - 1)] : 0;
        const qint32 end = componentEnd[std::size_t(c)];
        if (end - begin > 1) {
            // Every cell of a cycle reads and is read, so each is a formula.
            for (qint32 i = begin; i < end; ++i) {
                const qint32 id = reached[std::size_t(order[std::size_t(i)])];
                m_nodes[std::size_t(id)].onCycle = true;
                note(id, cells.showCycle(m_nodes[std::size_t(id)].key));
            }
            continue;
        }
        const qint32 id = reached[std::size_t(order[std::size_t(begin)])];
        Node &node = m_nodes[std::size_t(id)];
        if (!node.formula)
            continue;
        // Due when told to, when a formula it reads got a new value in this pass, or (unless it
        // was evaluated after the changes) when a cell it reads changed or it just left a cycle.
        const bool fresh = marked(node, Fresh);
        bool due = marked(node, Forced) || (!fresh && node.onCycle);
        for (qint32 i = 0; !due && i < node.precedents.size(); ++i) {
            const Node &precedent = m_nodes[std::size_t(node.precedents[i].node)];
            due = marked(precedent, Dirty) || (!fresh && marked(precedent, Changed));
        }
        if (!due)
            continue;
        node.onCycle = false;
        // Evaluating never changes the graph, but `node` is not trusted across the call.
        CellValue now = cells.evaluate(node.key);
        note(id, std::move(now));
    }
    return written;
}

} // namespace smartgrid
