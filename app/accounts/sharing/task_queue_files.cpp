/*
 * Turns task queues and pending states into XML and back. Writing goes straight through
 * ContractWriter, which tracks the namespaces in scope while the Write functions emit the members
 * one by one. Reading first builds a tree of Node objects with ParseDocument; MemberReader then
 * picks members from an element in a fixed order and ContractReader converts them. Because the
 * picking moves forward only, members have to be read in the order in which they are written.
 * Malformed input surfaces as std::runtime_error.
 */
#include "accounts/sharing/task_queue_files.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <memory>
#include <vector>

namespace Kiravo {
namespace {

// The namespaces of the data-contract form.
constexpr char kComponentNamespace[] = "http://schemas.datacontract.org/2004/07/FbComponent";
constexpr char kCollectionsNamespace[] = "http://schemas.datacontract.org/2004/07/System.Collections.Generic";
constexpr char kArraysNamespace[] = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
constexpr char kSerializationNamespace[] = "http://schemas.microsoft.com/2003/10/Serialization/";
constexpr char kInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kSchemaNamespace[] = "http://www.w3.org/2001/XMLSchema";

// Reading compares this name and the ones below exactly, so a changed name no longer matches files
// already written.
constexpr char kQueueContract[] = "QueueOfTaskObject_SwF4CFjK";
constexpr char kPendingStateContract[] = "PendingTaskStateObject";
constexpr char kTaskContract[] = "TaskObject";
constexpr char kTextItem[] = "KeyValueOfstringstring";
constexpr char kAnyItem[] = "KeyValueOfstringanyType";

// ---- Writing

/// Writes elements with the prefixes of the form: members of the root's contract without one, the others with "d",
/// the depth, "p1", declared where first needed.
class ContractWriter {
 public:
  ContractWriter() : fWriter(&fBytes) {}

  void StartRoot(const char* name, const char* nameSpace) {
    fWriter.writeStartElement(name);
    fWriter.writeAttribute("xmlns", nameSpace);
    fWriter.writeAttribute("xmlns:i", kInstanceNamespace);
    // The root's prefix is empty but not null. PrefixOf returns a null string for a namespace out
    // of scope, and Start relies on isNull to tell the two apart.
    fPrefixes.push_back({nameSpace, QString("")});
    fDeclared.push_back(false);
  }

  /// An element in a namespace that is in scope. It may declare a prefix for the namespace of its children.
  void Start(const QString& name, const char* nameSpace, const char* childNamespace = nullptr) {
    const QString prefix = PrefixOf(nameSpace);
    fWriter.writeStartElement(prefix.isEmpty() ? name : prefix + ':' + name);
    fPrefixes.push_back({nameSpace, prefix});
    fDeclared.push_back(false);
    if (childNamespace && PrefixOf(childNamespace).isNull()) {
      // The depth is the number of open elements, this one included. In a queue file, _array is
      // the second and declares d2p1 for the tasks; the mDictionary of a task is the fourth and
      // declares d4p1.
      const QString declared = QString("d%1p1").arg(fDeclared.size());
      fWriter.writeAttribute("xmlns:" + declared, childNamespace);
      fPrefixes.push_back({childNamespace, declared});
      fDeclared.back() = true;
    }
  }
  void End() {
    fWriter.writeEndElement();
    // Undoes Start in reverse: a prefix for the children was pushed after the element's own entry,
    // so it has to go first.
    if (fDeclared.back()) fPrefixes.pop_back();
    fDeclared.pop_back();
    fPrefixes.pop_back();
  }

  void Nil(const QString& name, const char* nameSpace) {
    Start(name, nameSpace);
    fWriter.writeAttribute("i:nil", "true");
    End();
  }
  void Text(const QString& name, const char* nameSpace, const std::optional<QString>& text) {
    // A null text becomes an element marked nil and an empty one an element without content, so
    // the reader can tell them apart.
    if (!text) return Nil(name, nameSpace);
    Start(name, nameSpace);
    fWriter.writeCharacters(*text);
    End();
  }
  void Boolean(const QString& name, const char* nameSpace, bool value) {
    Text(name, nameSpace, value ? QString("true") : QString("false"));
  }
  void Integer(const QString& name, const char* nameSpace, int value) { Text(name, nameSpace, QString::number(value)); }
  // Works only right after Start or StartRoot: the stream writer can add attributes to a tag until
  // text or a child element follows.
  void Attribute(const QString& name, const QString& value) { fWriter.writeAttribute(name, value); }
  void Characters(const QString& text) { fWriter.writeCharacters(text); }

  // Trimming cannot touch content, as the document begins and ends with the tags of its root.
  QByteArray Finish() {
    fWriter.writeEndDocument();
    // The writer ends the document with a line break, which the form has not.
    return fBytes.trimmed();
  }

  /// Null when the namespace has no prefix in scope.
  QString PrefixOf(const char* nameSpace) const {
    // Searches from the innermost scope outwards, since the latest entry for a namespace holds the
    // prefix that applies.
    for (auto scope = fPrefixes.rbegin(); scope != fPrefixes.rend(); ++scope) {
      if (scope->first == nameSpace) return scope->second;
    }
    return {};
  }

 private:
  // Has to stay declared before fWriter, which is constructed with a pointer to it: members are
  // built in the order of declaration.
  QByteArray fBytes;
  QXmlStreamWriter fWriter;
  /// The namespaces in scope, innermost last, with their prefixes.
  std::vector<std::pair<QString, QString>> fPrefixes;
  /// For each open element, whether it declared a prefix for its children.
  std::vector<bool> fDeclared;
};

void WriteTextDictionary(ContractWriter& writer, const QString& name, const char* nameSpace,
                         const std::optional<TextDictionary>& dictionary) {
  if (!dictionary) return writer.Nil(name, nameSpace);
  // The prefix for the items is declared on the dictionary element, so that the entries, keys and
  // values inside share it instead of declaring it again.
  writer.Start(name, nameSpace, kArraysNamespace);
  for (const auto& [key, value] : *dictionary) {
    writer.Start(kTextItem, kArraysNamespace);
    writer.Text("Key", kArraysNamespace, key);
    writer.Text("Value", kArraysNamespace, value);
    writer.End();
  }
  writer.End();
}

void WriteAnyDictionary(ContractWriter& writer, const QString& name, const char* nameSpace,
                        const std::optional<AnyDictionary>& dictionary) {
  if (!dictionary) return writer.Nil(name, nameSpace);
  writer.Start(name, nameSpace, kArraysNamespace);
  for (const auto& [key, value] : *dictionary) {
    writer.Start(kAnyItem, kArraysNamespace);
    writer.Text("Key", kArraysNamespace, key);
    // The schema namespace is needed inside the text of i:type, not for a child element. Its
    // prefix goes out of scope with this element, so the next value declares it anew.
    writer.Start("Value", kArraysNamespace, kSchemaNamespace);
    if (value.text) {
      // In a pending state the value is the fourth open element, so a typeName of "string" is
      // written as "d4p1:string".
      writer.Attribute("i:type", writer.PrefixOf(kSchemaNamespace) + ':' + value.typeName);
      writer.Characters(*value.text);
    } else {
      writer.Attribute("i:nil", "true");
    }
    writer.End();
    writer.End();
  }
  writer.End();
}

void WriteTask(ContractWriter& writer, const std::optional<TaskObject>& slot) {
  // An empty slot is written as a nil element rather than left out, so that the tasks behind it
  // keep their index in the buffer.
  if (!slot) return writer.Nil(kTaskContract, kComponentNamespace);
  const TaskObject& task = *slot;
  writer.Start(kTaskContract, kComponentNamespace);
  // ContractReader::Task asks for the members in this same order. Moving one here alone would make
  // the reader pass over others and give them their defaults.
  writer.Boolean("doNotShowNotification", kComponentNamespace, task.doNotShowNotification);
  WriteTextDictionary(writer, "mDictionary", kComponentNamespace, task.mDictionary);
  writer.Text("mShareDestination", kComponentNamespace, task.mShareDestination);
  writer.Text("mTaskId", kComponentNamespace, task.mTaskId);
  writer.Boolean("skipThisAsTheUserHasLoggedOut", kComponentNamespace, task.skipThisAsTheUserHasLoggedOut);
  writer.End();
}

// ---- Reading

struct Node {
  QString nameSpace;
  QString name;
  QXmlStreamAttributes attributes;
  // Holds the characters directly inside the element, not those of its children.
  QString text;
  std::vector<std::unique_ptr<Node>> children;

  bool Is(const char* inNamespace, const QString& localName) const {
    return nameSpace == inNamespace && name == localName;
  }
  QString Attribute(const char* inNamespace, const char* localName) const {
    return attributes.value(inNamespace, localName).toString();
  }
  bool IsNil() const { return Attribute(kInstanceNamespace, "nil").trimmed() == "true"; }
};

std::unique_ptr<Node> ParseDocument(const QByteArray& contents) {
  QXmlStreamReader reader(contents);
  std::unique_ptr<Node> root;
  // The path from the root to the current element. The raw pointers stay valid while the lists of
  // children grow, because the nodes are allocated singly and only their owning pointers move.
  std::vector<Node*> open;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        auto node = std::make_unique<Node>(Node{.nameSpace = reader.namespaceUri().toString(),
                                                .name = reader.name().toString(),
                                                .attributes = reader.attributes()});
        Node* added = node.get();
        if (open.empty()) {
          if (root) throw std::runtime_error("A second root element");
          root = std::move(node);
        } else {
          open.back()->children.push_back(std::move(node));
        }
        open.push_back(added);
        break;
      }
      case QXmlStreamReader::EndElement: open.pop_back(); break;
      case QXmlStreamReader::Characters:
        // Appended rather than assigned, because the characters of one element can arrive in
        // several pieces, for instance on both sides of a child.
        if (!open.empty()) open.back()->text += reader.text();
        break;
      default: break;
    }
  }
  // A parse error ends the loop as well, possibly with part of the tree built, so it has to be
  // checked before the root is handed out.
  if (reader.hasError()) throw std::runtime_error(reader.errorString().toStdString());
  if (!root) throw std::runtime_error("No root element");
  return root;
}

/// Goes through an element's children in the order of its contract's members. A member may be missing, and an
/// element that matches none of the members still to come is skipped.
class MemberReader {
 public:
  // Holds a reference to the element, so the tree has to outlive the reader.
  MemberReader(const Node& element, const char* nameSpace) : fElement(element), fNamespace(nameSpace) {}

  /// The member's element, if the remaining children hold it.
  const Node* Next(const QString& member) {
    for (size_t i = fNext; i < fElement.children.size(); ++i) {
      if (fElement.children[i]->Is(fNamespace, member)) {
        // Moves past the match, so anything before it is out of reach from now on. With children
        // A, C, B and calls for A, B, C, the call for B skips C, and the call for C then finds
        // nothing.
        fNext = i + 1;
        return fElement.children[i].get();
      }
    }
    // fNext stays where it was, so a missing member does not hide the ones after it.
    return nullptr;
  }

 private:
  const Node& fElement;
  const char* fNamespace;
  size_t fNext = 0;
};

class ContractReader {
 public:
  // Booleans and integers may be neither nil nor shared through Id and Ref. A file that has them
  // so is rejected instead of being read as false or 0.
  void CheckValue(const Node& node, const char* typeName) const {
    const std::string type = typeName;
    if (node.IsNil()) throw std::runtime_error("ValueType '" + type + "' cannot be null.");
    if (!node.Attribute(kSerializationNamespace, "Id").isEmpty()) {
      throw std::runtime_error("ValueType '" + type + "' cannot have id.");
    }
    if (!node.Attribute(kSerializationNamespace, "Ref").isEmpty()) {
      throw std::runtime_error("ValueType '" + type + "' cannot have ref to another object.");
    }
  }

  bool Boolean(const Node* node) const {
    // A missing member takes the default, whereas one that is present but nil or malformed throws.
    // Integer follows the same rule with 0.
    if (!node) return false;
    CheckValue(*node, "System.Boolean");
    const QString text = node->text.trimmed();
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    throw std::runtime_error("Not a Boolean: " + text.toStdString());
  }

  int Integer(const Node* node) const {
    if (!node) return 0;
    CheckValue(*node, "System.Int32");
    const QByteArray text = node->text.trimmed().toLatin1();
    // std::from_chars accepts no plus sign, so a leading one is stepped over.
    const char* begin = text.constData() + (text.startsWith('+') ? 1 : 0);
    int value = 0;
    const auto [end, error] = std::from_chars(begin, text.constData() + text.size(), value);
    // The whole text must be used up: "12" passes, "12x" stops early, an empty text has no digits
    // and "2147483648" does not fit.
    if (error != std::errc() || end != text.constData() + text.size() || begin == end) {
      throw std::runtime_error("Not a 32-bit integer: " + text.toStdString());
    }
    return value;
  }

  std::optional<QString> Text(const Node* node) {
    if (!node || node->IsNil()) return std::nullopt;
    const QString reference = node->Attribute(kSerializationNamespace, "Ref");
    if (!reference.isEmpty()) {
      // Texts enter the table as they are read, so a Ref can name only an Id that has already
      // passed through this method.
      if (!fTexts.contains(reference)) throw std::runtime_error("A reference to nothing");
      return fTexts[reference];
    }
    const QString id = node->Attribute(kSerializationNamespace, "Id");
    if (!id.isEmpty()) fTexts[id] = node->text;
    return node->text;
  }

  std::optional<TextDictionary> Texts(const Node* node) {
    // A missing or nil element gives no dictionary, while an element without entries gives an
    // empty one; the writer keeps the same distinction.
    if (!node || node->IsNil()) return std::nullopt;
    TextDictionary dictionary;
    for (const auto& item : node->children) {
      if (!item->Is(kArraysNamespace, kTextItem)) continue;
      MemberReader members(*item, kArraysNamespace);
      const std::optional<QString> key = Text(members.Next("Key"));
      // The key is required, while a missing or nil Value merely gives a null text.
      if (!key) throw std::runtime_error("A dictionary entry without a key");
      dictionary.append({*key, Text(members.Next("Value"))});
    }
    return dictionary;
  }

  std::optional<AnyDictionary> Values(const Node* node) {
    if (!node || node->IsNil()) return std::nullopt;
    AnyDictionary dictionary;
    for (const auto& item : node->children) {
      if (!item->Is(kArraysNamespace, kAnyItem)) continue;
      MemberReader members(*item, kArraysNamespace);
      const std::optional<QString> key = Text(members.Next("Key"));
      if (!key) throw std::runtime_error("A dictionary entry without a key");
      const Node* value = members.Next("Value");
      AnyValue any;
      // A missing or nil value still keeps its key. It leaves the entry without text, which
      // WriteAnyDictionary writes as nil again.
      if (value && !value->IsNil()) {
        // Drops the prefix, as the writer puts its own in front: "d4p1:string" becomes "string",
        // and a name without a colon is kept whole.
        any.typeName = value->Attribute(kInstanceNamespace, "type").section(':', -1);
        any.text = value->text;
      }
      dictionary.append({*key, any});
    }
    return dictionary;
  }

  std::optional<TaskObject> Task(const Node& node) {
    // Nil stands for an empty slot of the ring buffer here, not for an error.
    if (node.IsNil()) return std::nullopt;
    MemberReader members(node, kComponentNamespace);
    TaskObject task;
    task.doNotShowNotification = Boolean(members.Next("doNotShowNotification"));
    task.mDictionary = Texts(members.Next("mDictionary"));
    task.mShareDestination = Text(members.Next("mShareDestination"));
    task.mTaskId = Text(members.Next("mTaskId"));
    task.skipThisAsTheUserHasLoggedOut = Boolean(members.Next("skipThisAsTheUserHasLoggedOut"));
    return task;
  }

 private:
  // Texts by their Id, for later elements that refer to them. The table must not outlast a
  // document, so each of the two Read functions creates its own reader.
  QHash<QString, QString> fTexts;
};

}  // namespace

QByteArray WriteQueueXml(const TaskQueue& queue) {
  ContractWriter writer;
  writer.StartRoot(kQueueContract, kCollectionsNamespace);
  writer.Start("_array", kCollectionsNamespace, kComponentNamespace);
  // Writes the slots, not just the waiting tasks, because the positions below are indexes into
  // them. One task in slot 3 of 4 gives three nil elements and the task, with _head 3, _size 1 and
  // _tail 0.
  for (const std::optional<TaskObject>& slot : queue.Slots()) WriteTask(writer, slot);
  writer.End();
  writer.Integer("_head", kCollectionsNamespace, queue.Head());
  writer.Integer("_size", kCollectionsNamespace, queue.Count());
  writer.Integer("_tail", kCollectionsNamespace, queue.Tail());
  writer.Integer("_version", kCollectionsNamespace, queue.Version());
  writer.End();
  return writer.Finish();
}

TaskQueue ReadQueueXml(const QByteArray& contents) {
  const std::unique_ptr<Node> root = ParseDocument(contents);
  if (!root->Is(kCollectionsNamespace, kQueueContract) || root->IsNil()) throw std::runtime_error("Not a task queue");
  ContractReader reader;
  MemberReader members(*root, kCollectionsNamespace);
  QList<std::optional<TaskObject>> buffer;
  if (const Node* array = members.Next("_array"); array && !array->IsNil()) {
    for (const auto& item : array->children) {
      // A nil item is added as an empty slot, since the positions count it too; elements of
      // another name are passed over.
      if (item->Is(kComponentNamespace, kTaskContract)) buffer << reader.Task(*item);
    }
  }
  const int head = reader.Integer(members.Next("_head"));
  const int size = reader.Integer(members.Next("_size"));
  const int tail = reader.Integer(members.Next("_tail"));
  const int version = reader.Integer(members.Next("_version"));
  try {
    return TaskQueue::FromBuffer(std::move(buffer), head, size, tail, version);
  } catch (const std::invalid_argument& error) {
    // std::invalid_argument is not a kind of std::runtime_error, so without the conversion it
    // would slip past callers that catch the latter for a damaged file.
    throw std::runtime_error(error.what());
  }
}

QByteArray WritePendingStateXml(const std::optional<PendingTaskStateObject>& state) {
  ContractWriter writer;
  writer.StartRoot(kPendingStateContract, kComponentNamespace);
  if (!state) {
    // Has to come before any member is written, while the root's tag can still take attributes.
    writer.Attribute("i:nil", "true");
  } else {
    WriteAnyDictionary(writer, "mDictionary", kComponentNamespace, state->mDictionary);
    WriteTextDictionary(writer, "mProperties", kComponentNamespace, state->mProperties);
    writer.Text("mTaskId", kComponentNamespace, state->mTaskId);
  }
  writer.End();
  return writer.Finish();
}

std::optional<PendingTaskStateObject> ReadPendingStateXml(const QByteArray& contents) {
  const std::unique_ptr<Node> root = ParseDocument(contents);
  if (!root->Is(kComponentNamespace, kPendingStateContract)) throw std::runtime_error("Not a pending state");
  // A nil root is a valid answer, unlike a wrong root, which throws. LoadPendingStateInBackground
  // depends on this difference.
  if (root->IsNil()) return std::nullopt;
  ContractReader reader;
  MemberReader members(*root, kComponentNamespace);
  PendingTaskStateObject state;
  state.mDictionary = reader.Values(members.Next("mDictionary"));
  state.mProperties = reader.Texts(members.Next("mProperties"));
  state.mTaskId = reader.Text(members.Next("mTaskId"));
  return state;
}

}  // namespace Kiravo
