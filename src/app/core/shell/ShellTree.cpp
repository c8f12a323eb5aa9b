/*
 * Keeps the tree as nodes that own their children through unique_ptr and point back to their
 * parent with a raw pointer. Lookup by key, the membership test and the check for unique keys walk
 * the list that AllNodes builds anew, so each costs a pass over the whole tree. Nodes are added
 * and removed through ShellTree, which clears the selection when the node it points to is freed.
 */
#include "app/core/shell/ShellTree.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace tq::app {

TreeNode* TreeNode::ChildByText(const std::string& t) const {
    for (const auto& c : children)
        if (c->text == t) return c.get();
    return nullptr;
}

int TreeNode::IndexInParent() const {
    if (!parent) return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return -1;
}

void ShellTree::Clear() {
    m_root.reset();
    m_selected = nullptr;
}

TreeNode* ShellTree::AddRoot() {
    if (m_root) throw std::logic_error("The tree already has a root");
    m_root = std::make_unique<TreeNode>();
    m_root->key = "A";
    m_root->text = "Tarvolen";
    m_root->image = kRootImage;
    m_root->expanded = true;
    return m_root.get();
}

TreeNode* ShellTree::AddChild(TreeNode* parent, const std::string& key, const std::string& text, int image) {
    if (!parent) throw std::logic_error("A tree node needs a parent");
    if (FindByKey(key)) throw std::runtime_error("Key is not unique in collection: " + key);
    auto node = std::make_unique<TreeNode>();
    node->key = key;
    node->text = text;
    node->image = image;
    node->parent = parent;
    parent->children.push_back(std::move(node));
    // The vector holds pointers to the nodes, so the returned address stays valid when later
    // children make it grow.
    return parent->children.back().get();
}

namespace {
bool InSubtree(const TreeNode* node, const TreeNode* root) {
    for (const TreeNode* n = node; n; n = n->parent)
        if (n == root) return true;
    return false;
}
}  // namespace

void ShellTree::RemoveChildren(TreeNode* node) {
    if (!node) return;
    // A selection on node itself stays; one below it would dangle once the children are freed.
    if (m_selected && m_selected != node && InSubtree(m_selected, node)) m_selected = nullptr;
    node->children.clear();
}

void ShellTree::Remove(TreeNode* node) {
    if (!node) return;
    if (m_selected && InSubtree(m_selected, node)) m_selected = nullptr;
    // The root has no parent whose list could be searched, so it is released apart.
    if (node == m_root.get()) {
        m_root.reset();
        return;
    }
    auto& siblings = node->parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == node; }),
                   siblings.end());
}

TreeNode* ShellTree::FindByKey(const std::string& key) const {
    for (TreeNode* n : AllNodes())
        if (n->key == key) return n;
    return nullptr;
}

void ShellTree::SetKey(TreeNode* node, const std::string& key) {
    if (node->key == key) return;
    if (FindByKey(key)) throw std::runtime_error("Key is not unique in collection: " + key);
    node->key = key;
}

bool ShellTree::Contains(const TreeNode* node) const {
    if (!node) return false;
    for (TreeNode* n : AllNodes())
        if (n == node) return true;
    return false;
}

std::vector<TreeNode*> ShellTree::AllNodes() const {
    std::vector<TreeNode*> nodes;
    std::function<void(TreeNode*)> walk = [&](TreeNode* n) {
        nodes.push_back(n);
        for (const auto& c : n->children) walk(c.get());
    };
    if (m_root) walk(m_root.get());
    return nodes;
}

std::string GetNodeKind(const TreeNode* node) {
    if (!node) return "Others";
    switch (node->image) {
        case kRootImage: return "Tarvolen";
        case kWorkspaceImage: return "Workspace";
        case kProjectImage: return "Project";
        case kCaseImage: return "Case";
        default: return "Others";
    }
}

long KeyIdentifier(const std::string& key) {
    const auto a = key.find('A');
    // For "B17A2" the "A" is at 3 and the two characters from 1 on give "17". For "A2" it is at 0,
    // a - 1 wraps to the largest size and the whole rest, "2", is taken. An empty key makes substr
    // throw std::out_of_range.
    const std::string digits = key.substr(1, a == std::string::npos ? std::string::npos : a - 1);
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace tq::app
