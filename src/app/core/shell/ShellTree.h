// The workspace/project/case tree of the main window, without a widget: the
// window draws it and hands clicks back by node.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tq::app {

// Node images, which tell the kinds apart.
enum NodeImage : int { kNoImage = 0, kRootImage = 1, kWorkspaceImage = 2, kProjectImage = 3, kCaseImage = 4 };

inline constexpr const char* kPlaceholderText = "Buffer_ZUQ";

struct TreeNode {
    std::string key;
    std::string text;
    int image = kNoImage;
    bool expanded = false;
    TreeNode* parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> children;

    TreeNode* FirstChild() const { return children.empty() ? nullptr : children.front().get(); }
    // The child whose text equals text exactly; nullptr when none.
    TreeNode* ChildByText(const std::string& text) const;
    int IndexInParent() const;
};

class ShellTree {
public:
    void Clear();
    TreeNode* Root() const { return m_root.get(); }
    // Adds the root ("A", "Tarvolen", image 1); the tree must be empty.
    TreeNode* AddRoot();
    // Adds a child at the end of parent's children. The key must be unique.
    TreeNode* AddChild(TreeNode* parent, const std::string& key, const std::string& text, int image);
    void RemoveChildren(TreeNode* node);
    // Removes the node and its subtree; the selection moves off it.
    void Remove(TreeNode* node);
    TreeNode* FindByKey(const std::string& key) const;
    // Changes a node's key (kept unique).
    void SetKey(TreeNode* node, const std::string& key);
    bool Contains(const TreeNode* node) const;

    TreeNode* Selected() const { return m_selected; }
    void SetSelected(TreeNode* node) { m_selected = node; }

    // Every node in display order (depth first).
    std::vector<TreeNode*> AllNodes() const;

private:
    std::unique_ptr<TreeNode> m_root;
    TreeNode* m_selected = nullptr;
};

// "Tarvolen", "Workspace", "Project", "Case" by image 1-4; "Others" for no
// node or any other image.
std::string GetNodeKind(const TreeNode* node);
// The number in a project or case key "B17A2" / "C17A2": the text before
// the first "A" without its first character (17).
long KeyIdentifier(const std::string& key);

}  // namespace tq::app
